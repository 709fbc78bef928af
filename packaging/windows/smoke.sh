#!/usr/bin/env bash
# Smoke runs of the Windows programs under Wine, on a store with Korean names:
#   smoke.sh cli    MORWICK_CLI_EXE    transform and restore, a file below MAX_PATH;
#                                      a run refused where its logs cannot go
#   smoke.sh window MORWICK_EXE        the window starts, writes its header, quits
# The environment is scripts/wine-env.sh's (CTest passes it on). Each case
# works in a fresh folder under the system's temporary folder.
set -euo pipefail
what="$1" exe="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/morwick-smoke-XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }
expect_file() { [ -f "$1" ] || fail "missing: ${1#"$work"/}"; }
expect_none() { [ ! -e "$1" ] || fail "still there: ${1#"$work"/}"; }

smoke_cli() {
  local store="$work/첨부파일" deep="$work/첨부파일"
  mkdir -p "$store/2016"
  echo report > "$store/2016/보고서.docx"
  echo photo > "$store/2016/사진 1.jpg"
  while [ ${#deep} -lt 320 ]; do deep="$deep/깊은폴더-0123456789"; done
  mkdir -p "$deep"
  echo deep > "$deep/문서.txt"
  local logs="$work/로그"
  local args=(--yes --log-dir "$(winepath -w "$logs")" "$(winepath -w "$store")")

  wine "$exe" transform "${args[@]}" > "$work/transform.txt" || fail "transform exited with $?"
  expect_file "$store/2016/보고서^docxcv++"
  expect_file "$store/2016/사진 1^jpgcv++"
  expect_file "$deep/문서^txtcv++"
  expect_none "$store/2016/보고서.docx"
  # The day log is in the system's ANSI code page.
  local log
  log="$(ls "$logs"/*처리결과.Log)"
  local text
  text="$(iconv -f "$(ansi_charset)" -t UTF-8 "$log")" || fail "log is not in $(ansi_charset)"
  [ "$(grep -c "^\[.*SUCC.*\^[a-z]*cv++\]" <<<"$text")" -eq 3 ] || fail "not 3 SUCC records in the processing log"
  if [ "$(ansi_charset)" = CP949 ]; then
    grep -q "보고서^docxcv++" <<<"$text" || fail "no SUCC record of 보고서.docx in the processing log"
    grep -q "문서^txtcv++" <<<"$text" || fail "no SUCC record of the file below MAX_PATH"
  fi

  wine "$exe" restore "${args[@]}" > "$work/restore.txt" || fail "restore exited with $?"
  expect_file "$store/2016/보고서.docx"
  expect_file "$store/2016/사진 1.jpg"
  expect_file "$deep/문서.txt"
  [ "$(cat "$store/2016/보고서.docx")" = report ] || fail "보고서.docx lost its content"
  echo "morwick-cli.exe transformed and restored 3 files, one $(( ${#deep} )) characters deep"

  # Unzipped where its log folder cannot be made (a file named morwick-cli
  # stands where morwick-cli\LogFiles would go, as a folder without write
  # access would refuse it): nothing is renamed, exit status 2.
  local unwritable="$work/읽기전용"
  mkdir -p "$unwritable"
  cp "$exe" "$unwritable/morwick-cli.exe"
  echo "not a folder" > "$unwritable/morwick-cli"
  local status=0
  wine "$unwritable/morwick-cli.exe" transform --yes "$(winepath -w "$store")" \
    > "$work/refused.txt" 2> "$work/refused.err" || status=$?
  [ "$status" -eq 2 ] || fail "a run without a log folder exited with $status, not 2"
  # In Korean where Wine's locale is Korean (its UI language follows it).
  local refusal="cannot write the log files in .*; nothing renamed"
  [ "$(ansi_charset)" = CP949 ] && refusal="에 로그 파일을 쓸 수 없어 이름을 바꾸지 않았습니다"
  grep -q "$refusal" "$work/refused.err" ||
    fail "the refusal did not name the log folder: $(cat "$work/refused.err")"
  expect_file "$store/2016/보고서.docx"
  expect_none "$store/2016/보고서^docxcv++"
  echo "morwick-cli.exe refused a run whose log folder cannot be made, and renamed nothing"
}

# iconv's name for the ANSI code page Wine derives from the locale.
ansi_charset() {
  case "${LC_ALL:-${LANG:-}}" in
    ko_KR*) echo CP949 ;;
    *) echo CP1252 ;;
  esac
}

smoke_window() {
  # The windows platform, on a virtual X display; Wine's taskkill without /f
  # closes the window as a user would, and the program must then end.
  local folder="$work/모르윅"
  mkdir -p "$folder"
  cp "$exe" "$folder/Morwick.exe"
  export WINEQT_QPA_PLATFORM=windows
  # A Wine session started without a display has no window driver: start
  # this one afresh on the virtual display.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wine "$1" > "$2/window.txt" 2>&1 &
    pid=$!
    for _ in $(seq 60); do
      ls "$3"/*처리결과.Log >/dev/null 2>&1 && break
      sleep 1
    done
    sleep 2
    wine taskkill /im Morwick.exe >/dev/null 2>&1
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "the window did not quit" >&2; cat "$2/window.txt" >&2; wineserver -k; exit 1
    fi
    wait "$pid"
  ' smoke "$folder/Morwick.exe" "$work" "$folder/Morwick/LogFiles" || fail "the window did not start and quit cleanly"
  wineserver -k 2>/dev/null || true
  local log
  log="$(ls "$folder/Morwick/LogFiles"/*처리결과.Log)" || fail "no processing-result log"
  head -c 90 "$log" | grep -q "^\*\{88\}"$'\r'"$" || fail "the header block does not start with 88 asterisks"
  sed -n 2p "$log" | grep -Eq '^\[[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{3}\] Application Log\(Pid:[0-9]+\)\(Ver \)'$'\r''$' ||
    fail "no header line: $(sed -n 2p "$log")"
  echo "Morwick.exe started, wrote its header block and quit"
}

case "$what" in
  cli) smoke_cli ;;
  window) smoke_window ;;
  *) fail "unknown smoke run: $what" ;;
esac
