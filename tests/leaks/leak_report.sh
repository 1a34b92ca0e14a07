#!/bin/sh
# The leak detector through the console: a run that loads a test-only module
# leaking a value on purpose reports exactly that value and where it was
# made; the same program without the module reports no leak; without
# --leak-report nothing is reported. Usage: leak_report.sh RAVN DIR
ravn=$1
dir=$2
cd "$dir" || exit 1
fail=0
expect() {   # expect OUTPUT TEXT...
    out=$1
    shift
    for want in "$@"; do
        if ! printf '%s\n' "$out" | grep -qF -- "$want"; then
            echo "missing: $want"
            fail=1
        fi
    done
}

out=$("$ravn" --leak-report leak.lsp 2>&1)
expect "$out" \
    "; 存活节点: " \
    "MAKE-PAIR leak.lsp:4" \
    "; 泄漏报告: 1 个节点仍然存活, 没有符号表或文档持有它们" \
    ";   STR 生成于 顶层 leak.lsp:7: \"kept by the leak test module\""

clean=$(grep -v arxload leak.lsp | grep -v leaktest | "$ravn" --leak-report - 2>&1)
expect "$clean" "; 泄漏报告: 没有节点泄漏"

plain=$("$ravn" leak.lsp 2>&1)
expect "$plain" "; 节点跟踪未开启"
if printf '%s\n' "$plain" | grep -q "泄漏报告"; then
    echo "a report without --leak-report"
    fail=1
fi

[ $fail = 0 ] || { echo "$out"; echo "$clean"; }
exit $fail
