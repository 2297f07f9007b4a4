/*
 * Turns the bytes of a PNG into RGBA pixels with a DEFLATE decoder of its own. read_png walks the
 * chunks, joins the image data, strips the zlib wrapper and hands the rest to inflate, which picks
 * a decoder for each block. The blocks share one bit reader and one output vector, since a copy
 * may reach back into an earlier block. Row filters are undone only after the output has matched
 * its checksum and expected size. Damage found on the way is thrown, so no half-decoded image is
 * returned.
 */
#include "png_image.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fieldplot_test {

namespace {

[[noreturn]] void damaged(const std::string& what) { throw std::runtime_error("PNG: " + what); }

// Bits of a DEFLATE stream, least significant first within each byte.
class Bits {
 public:
  explicit Bits(std::string_view in) : in_(in) {}

  // Bytes are loaded only while fewer than n bits are held, so fewer than 8 are left after a call.
  // With a first byte of 0x4b, take(1) gives 1, take(2) gives 1 and five bits wait for the next
  // call. take(0) reads nothing and returns 0, which table entries without extra bits rely on.
  unsigned take(int n) {
    while (count_ < n) {
      if (pos_ >= in_.size()) damaged("compressed data ends early");
      buffer_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[pos_++])) << count_;
      count_ += 8;
    }
    const unsigned v = static_cast<unsigned>(buffer_ & ((std::uint64_t{1} << n) - 1));
    buffer_ >>= n;
    count_ -= n;
    return v;
  }

  // Stored blocks start on a byte boundary.
  void align() {
    // This drops only the rest of the current byte: take leaves no whole byte in the buffer, and
    // pos_ is already at the next one.
    buffer_ = 0;
    count_ = 0;
  }

  // Bypasses the bit buffer, so align must come first, or bits still held would be used out of
  // order.
  unsigned char byte() {
    if (pos_ >= in_.size()) damaged("stored block ends early");
    return static_cast<unsigned char>(in_[pos_++]);
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

constexpr int max_bits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::array<int, max_bits + 1> count{};
  std::vector<int> symbol;

  // lengths[s] is the code length of symbol s, 0 for an unused one, and must not exceed max_bits
  // because it serves as an index. Lengths 2, 1, 3, 3 for symbols 0 to 3 give the codes 10, 0,
  // 110, 111 and the table 1, 0, 2, 3.
  Huffman(const int* lengths, int n) : symbol(static_cast<std::size_t>(n)) {
    for (int s = 0; s < n; ++s) ++count[static_cast<std::size_t>(lengths[s])];
    // Codes still free at each length: the number doubles with every bit, less the codes used. A
    // remainder at the end is accepted, as the fixed distance code needs, with 30 of its 32 codes
    // in use.
    int left = 1;
    for (int len = 1; len <= max_bits; ++len) {
      left = 2 * left - count[static_cast<std::size_t>(len)];
      if (left < 0) damaged("over-subscribed code");
    }
    // Where each length starts in symbol. The extra slot takes the write at max_bits + 1.
    std::array<int, max_bits + 2> offset{};
    for (int len = 1; len <= max_bits; ++len) {
      offset[static_cast<std::size_t>(len) + 1] = offset[static_cast<std::size_t>(len)] + count[static_cast<std::size_t>(len)];
    }
    for (int s = 0; s < n; ++s) {
      if (lengths[s] != 0) symbol[static_cast<std::size_t>(offset[static_cast<std::size_t>(lengths[s])]++)] = s;
    }
  }

  // Codes of one length are consecutive numbers that follow on from the shorter ones.
  int decode(Bits& bits) const {
    // first is the lowest code of the current length and index its place in symbol. With the table
    // 1, 0, 2, 3 above, the bits 1, 1, 0 pass lengths 1 and 2, reach first = 6, index = 2 and code
    // = 6, and give symbol[2] = 2.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= max_bits; ++len) {
      code |= static_cast<int>(bits.take(1));
      const int n = count[static_cast<std::size_t>(len)];
      if (code - n < first) return symbol[static_cast<std::size_t>(index + code - first)];
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    damaged("no such code");
  }
};

constexpr int length_base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int length_extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int distance_base[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int distance_extra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void codes(Bits& bits, const Huffman& lengths, const Huffman& distances, std::vector<std::uint8_t>& out) {
  while (true) {
    const int symbol = lengths.decode(bits);
    if (symbol < 256) {
      out.push_back(static_cast<std::uint8_t>(symbol));
      continue;
    }
    if (symbol == 256) return;
    const int k = symbol - 257;
    // The fixed code can yield 286 and 287, which would index past the 29 table entries.
    if (k >= 29) damaged("bad length code");
    // Symbol 265 is k = 8: base 11 and one extra bit, so 11 or 12 bytes. The extra bits precede
    // the distance code in the stream and must be taken first.
    const std::size_t length = static_cast<std::size_t>(length_base[k]) + bits.take(length_extra[k]);
    const int d = distances.decode(bits);
    if (d >= 30) damaged("bad distance code");
    const std::size_t distance = static_cast<std::size_t>(distance_base[d]) + bits.take(distance_extra[d]);
    if (distance > out.size()) damaged("distance before the start of the data");
    // The source may overlap the bytes being written: distance 1 and length 4 repeat the last byte
    // four times. A plain block copy would read bytes not there yet.
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  }
}

void fixed_block(Bits& bits, std::vector<std::uint8_t>& out) {
  int lengths[288];
  // All 288 symbols take part although two are invalid, since leaving them out would shift the
  // 9-bit codes.
  for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  int dist[30];
  for (int& d : dist) d = 5;
  codes(bits, Huffman(lengths, 288), Huffman(dist, 30), out);
}

void dynamic_block(Bits& bits, std::vector<std::uint8_t>& out) {
  const int nlen = static_cast<int>(bits.take(5)) + 257;
  const int ndist = static_cast<int>(bits.take(5)) + 1;
  const int ncode = static_cast<int>(bits.take(4)) + 4;
  if (nlen > 286 || ndist > 30) damaged("bad code counts");
  constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int lengths[320] = {};
  for (int k = 0; k < ncode; ++k) lengths[order[k]] = static_cast<int>(bits.take(3));
  // Huffman keeps no pointer to lengths, so the array is refilled from index 0 below. At least 258
  // entries follow, which overwrites all 19 of these.
  const Huffman code_lengths(lengths, 19);
  int k = 0;
  // Literal and distance lengths form one run, so a repeat may cross from the first set into the
  // second.
  while (k < nlen + ndist) {
    int symbol = code_lengths.decode(bits);
    if (symbol < 16) {
      lengths[k++] = symbol;
      continue;
    }
    int repeat = 0, value = 0;
    if (symbol == 16) {
      if (k == 0) damaged("repeat with no length before it");
      value = lengths[k - 1];
      repeat = 3 + static_cast<int>(bits.take(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(bits.take(3));
    } else {
      repeat = 11 + static_cast<int>(bits.take(7));
    }
    // Checked before writing, which keeps k at 316 or less in an array of 320.
    if (k + repeat > nlen + ndist) damaged("too many code lengths");
    while (repeat-- > 0) lengths[k++] = value;
  }
  // Without a code for 256, codes could stop only by an error.
  if (lengths[256] == 0) damaged("no end-of-block code");
  codes(bits, Huffman(lengths, nlen), Huffman(lengths + nlen, ndist), out);
}

std::uint32_t big_endian(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(s[at + k]);
  return v;
}

std::uint32_t crc32(std::string_view data) {
  std::uint32_t crc = 0xffffffffu;
  for (const char ch : data) {
    crc ^= static_cast<unsigned char>(ch);
    // The bracket is all ones when the low bit is set and zero otherwise, so the constant is mixed
    // in only then.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
  // The single byte 0x61 makes both sums 98, giving 0x00620062.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For 10, 20, 15 the
// estimate is 15, so c wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::vector<std::uint8_t> inflate(std::string_view deflated) {
  Bits bits(deflated);
  std::vector<std::uint8_t> out;
  bool last = false;
  while (!last) {
    last = bits.take(1) == 1;
    switch (bits.take(2)) {
      case 0: {
        bits.align();
        const unsigned len = bits.byte() | (bits.byte() << 8);
        const unsigned nlen = bits.byte() | (bits.byte() << 8);
        if ((len ^ 0xffffu) != nlen) damaged("stored block length and its complement disagree");
        for (unsigned k = 0; k < len; ++k) out.push_back(bits.byte());
        break;
      }
      case 1: fixed_block(bits, out); break;
      case 2: dynamic_block(bits, out); break;
      default: damaged("reserved block type");
    }
  }
  return out;
}

Image read_png(std::string_view file) {
  constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
  if (!file.starts_with(signature)) damaged("no PNG signature");
  Image image;
  int channels = 0;
  std::string compressed;
  bool header = false, end = false;
  // Stops at IEND and ignores bytes after it. Each chunk has 12 bytes besides its data: length,
  // type and CRC, four each.
  for (std::size_t pos = signature.size(); !end;) {
    if (pos + 12 > file.size()) damaged("file ends inside a chunk");
    const std::size_t length = big_endian(file, pos);
    if (pos + 12 + length > file.size()) damaged("chunk longer than the file");
    const std::string_view type = file.substr(pos + 4, 4);
    const std::string_view data = file.substr(pos + 8, length);
    // The CRC covers the type and the data but not the length field.
    if (crc32(file.substr(pos + 4, length + 4)) != big_endian(file, pos + 8 + length)) {
      damaged("CRC mismatch in chunk " + std::string(type));
    }
    if (type == "IHDR") {
      if (length != 13) damaged("IHDR of the wrong length");
      image.width = static_cast<int>(big_endian(data, 0));
      image.height = static_cast<int>(big_endian(data, 4));
      const int depth = static_cast<unsigned char>(data[8]);
      const int colour = static_cast<unsigned char>(data[9]);
      channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0) damaged("only 8-bit grey, RGB and their alpha forms are read");
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) damaged("unknown compression, filter or interlace");
      header = true;
    } else if (type == "IDAT") {
      // The pieces form one zlib stream that may be cut anywhere, so they are joined before
      // inflating.
      compressed += data;
    } else if (type == "IEND") {
      end = true;
    }
    pos += 12 + length;
  }
  if (!header) damaged("no IHDR chunk");
  // The zlib wrapper: method 8 with a window, a header check, no preset dictionary, Adler-32 at the end.
  if (compressed.size() < 6) damaged("image data too short");
  const unsigned cmf = static_cast<unsigned char>(compressed[0]), flg = static_cast<unsigned char>(compressed[1]);
  if ((cmf & 0x0f) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) damaged("bad zlib header");
  // Drops the two header bytes and the four of the Adler-32 sum.
  const std::vector<std::uint8_t> raw = inflate(std::string_view(compressed).substr(2, compressed.size() - 6));
  if (adler32(raw) != big_endian(compressed, compressed.size() - 4)) damaged("Adler-32 mismatch");

  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  const std::size_t bpp = static_cast<std::size_t>(channels), stride = w * bpp;
  // Each row carries one filter byte before its samples: 40 by 20 RGBA pixels need 20 * 161 = 3220
  // bytes.
  if (raw.size() != h * (stride + 1)) damaged("image data of the wrong size");
  std::vector<std::uint8_t> rows(h * stride);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &rows[y * stride];
    const std::uint8_t* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours come from decoded rows, not from raw, so the order must be top to bottom and
      // left to right. Those outside the image count as 0.
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = (up != nullptr && i >= bpp) ? up[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: damaged("unknown row filter");
      }
      // The sum wraps modulo 256: 250 plus a prediction of 10 gives 4.
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  image.pixels.resize(w * h);
  for (std::size_t p = 0; p < w * h; ++p) {
    const std::uint8_t* s = &rows[p * bpp];
    // Grey is copied into three channels, and forms without alpha become opaque.
    image.pixels[p] = channels == 1   ? Rgba{s[0], s[0], s[0], 255}
                      : channels == 2 ? Rgba{s[0], s[0], s[0], s[1]}
                      : channels == 3 ? Rgba{s[0], s[1], s[2], 255}
                                      : Rgba{s[0], s[1], s[2], s[3]};
  }
  return image;
}

}  // namespace fieldplot_test
