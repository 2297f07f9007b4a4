// The editor: a textarea with a gutter of line numbers, where the findings of fieldcheck stand beside
// their lines, and the list of the findings below it.
const severity = { error: 3, warning: 2, note: 1 };

// fieldcheck's report: "FILE:LINE: KIND: MESSAGE" per finding, then its summary "fieldcheck: ...".
export function parseFindings(report) {
  const findings = [];
  let summary = '';
  for (const line of report.split('\n')) {
    const f = /^.*?:(\d+): (error|warning|note): (.*)$/.exec(line.replace(/\r$/, ''));
    if (f) findings.push({ line: Number(f[1]), kind: f[2], message: f[3] });
    else if (line.startsWith('fieldcheck: ')) summary = line.trim();
  }
  return { findings, summary };
}

export class Editor {
  constructor(textarea, gutter, list) {
    this.textarea = textarea;
    this.gutter = gutter;
    this.list = list;
    this.marks = new Map();
    this.lineCount = 0;
    textarea.addEventListener('scroll', () => { gutter.scrollTop = textarea.scrollTop; });
    textarea.addEventListener('input', () => this.drawGutter());
  }

  get text() { return this.textarea.value; }
  set text(value) { this.textarea.value = value; this.textarea.scrollTop = 0; this.drawGutter(); }

  drawGutter() {
    const lines = this.text.split('\n').length;
    if (lines !== this.lineCount) {
      this.lineCount = lines;
      const rows = [];
      for (let n = 1; n <= lines; n++) {
        const row = document.createElement('div');
        row.textContent = n;
        rows.push(row);
      }
      this.gutter.replaceChildren(...rows);
    }
    const rows = this.gutter.children;
    for (let n = 1; n <= rows.length; n++) {
      const mark = this.marks.get(n);
      const row = rows[n - 1];
      row.className = mark ? mark.kind : '';
      row.title = mark ? mark.messages.join('\n') : '';
      if (mark) row.dataset.glyph = mark.kind[0].toUpperCase();
      else delete row.dataset.glyph;
    }
    this.gutter.scrollTop = this.textarea.scrollTop;
  }

  // Each line's mark is its most severe finding; its title holds them all.
  showFindings(findings, summary) {
    this.marks = new Map();
    for (const f of findings) {
      const mark = this.marks.get(f.line) ?? { kind: f.kind, messages: [] };
      if (severity[f.kind] > severity[mark.kind]) mark.kind = f.kind;
      mark.messages.push(`${f.kind}: ${f.message}`);
      this.marks.set(f.line, mark);
    }
    this.drawGutter();
    const items = findings.map(f => {
      const item = document.createElement('li');
      item.className = f.kind + (/^\d+ findings? follows? from this/.test(f.message) ? ' follows' : '');
      const kind = document.createElement('span');
      kind.className = 'kind';
      kind.textContent = f.kind;
      item.append(`${f.line}: `, kind, `: ${f.message}`);
      item.addEventListener('click', () => this.goToLine(f.line));
      return item;
    });
    this.list.replaceChildren(...items);
    this.list.dataset.summary = summary;
  }

  goToLine(n) {
    const starts = this.text.split('\n').slice(0, n - 1).reduce((at, l) => at + l.length + 1, 0);
    const end = this.text.indexOf('\n', starts);
    this.textarea.focus();
    this.textarea.setSelectionRange(starts, end < 0 ? this.text.length : end);
    const lineHeight = this.gutter.firstElementChild?.getBoundingClientRect().height || 18;
    this.textarea.scrollTop = Math.max(0, (n - 5) * lineHeight);
  }
}
