# failed_lines.awk — each failed test's own failure lines, from the output
# of ctest --output-on-failure: GoogleTest's failures with their messages,
# a script's FAIL lines, a sanitizer's report; the last lines of a test that
# printed none of these.
#   awk -f tests/failed_lines.awk CTEST_OUTPUT
function show(   i, shown, in_failure, left, first) {
  if (name == "") return
  printf "--- %s (%s)\n", name, how
  shown = 0; in_failure = 0
  for (i = 1; i <= n && shown < LIMIT; i++) {
    line = lines[i]
    # A failure and what follows it, up to a blank line or GoogleTest's
    # next mark; a script's FAIL line with at most FAIL_DETAIL more.
    if (line ~ /: Failure$|^==[0-9]+==ERROR|runtime error:|^SUMMARY: /) { in_failure = 1; left = LIMIT }
    else if (line ~ /^FAIL/) { in_failure = 1; left = FAIL_DETAIL + 1 }
    else if (line ~ /^\[ +(FAILED|OK|RUN) +\]/ || line ~ /^ok / || line == "") in_failure = 0
    if (in_failure && left-- > 0) { print "    " line; shown++ }
    # The case it was in: one program may run many (the sanitizer build's).
    else if (line ~ /^\[  FAILED  \] .* \([0-9]+ ms\)$/) { print "    " line; shown++ }
  }
  if (shown == LIMIT) print "    (more in the log)"
  if (shown == 0) {
    first = n - TAIL + 1
    if (first < 1) first = 1
    for (i = first; i <= n; i++) if (lines[i] != "") { print "    " lines[i]; shown++ }
  }
  if (shown == 0) print "    (no output)"
  name = ""
}
BEGIN { LIMIT = 40; TAIL = 12; FAIL_DETAIL = 5 }
# A test's result line; its output, when it failed, follows it.
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  show()
  n = 0
  if ($0 ~ /\*\*\*/ && $0 !~ /\*\*\*(Skipped|Not Run \(Disabled\))/) {
    name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ \.+.*$/, "", name)
    how = $0; sub(/^.*\*\*\*/, "", how); sub(/ +[0-9.]+ sec$/, "", how)
  }
  next
}
/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { show(); next }
name != "" { lines[++n] = $0 }
END { show() }
