#!/bin/sh
# vtu_recordings.sh FIELDPLOT PYTHON CHECK_VTU DIR RECORDING...: the VTK file of every recorded report
# that fieldplot reads, read back by check_vtu.py.  A recording that fieldplot refuses (a run that ended
# before its final table) must be refused with its name in the message and leave no file behind.
set -u
fieldplot=$1 python=$2 check=$3 dir=$4
shift 4
mkdir -p "$dir"
failed=0 read=0
for recording in "$@"; do
  name=$(basename "$(dirname "$recording")")-$(basename "$recording" .out)
  rm -f "$dir/$name.vtu"
  "$fieldplot" "$recording" --vtu "$dir/$name.vtu" 2>"$dir/$name.err"
  status=$?
  if [ $status -eq 0 ]; then
    read=$((read + 1))
    "$python" "$check" "$recording" "$dir/$name.vtu" || failed=1
  elif [ $status -eq 1 ] && grep -q "^fieldplot: $recording" "$dir/$name.err" && [ -z "$(ls "$dir" | grep "^$name\.vtu")" ]; then
    echo "refused as it should be: $(cat "$dir/$name.err")"
  else
    echo "vtu_recordings: $recording: status $status, $(cat "$dir/$name.err")"
    failed=1
  fi
done
[ $read -gt 0 ] || { echo "vtu_recordings: fieldplot read none of the recordings"; failed=1; }
exit $failed
