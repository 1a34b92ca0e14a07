; The express-tools string functions: one row per representative call, the
; replacement's edge cases, and each function's argument-count error.

; ACET-STR-REPLACE, plain
(acet-str-replace "b" "x" "abcb") ; => "axcx"
(acet-str-replace "b" "x" "abcb" nil nil 1) ; => "axcb"
(acet-str-replace "B" "x" "abcb" T) ; => "axcx"
(acet-str-replace "B" "x" "abcb" T nil 1) ; => "axcb"
(acet-str-replace "ab" "X" "ababab" nil nil 2) ; => "XXab"
(acet-str-replace "b" "bb" "abcb") ; => "abbcbb"
(acet-str-replace "" "x" "abc") ; => "abc"
(acet-str-replace "a" "x" "") ; => ""
(acet-str-replace "é" "E" "aÉé" T) ; => "aEE"
(acet-str-replace "z" "x" "abc" nil nil 0) ; => "abc"
; ... regular expressions: groups, case, count
(acet-str-replace "[0-9]+" "#" "a1b22c333" nil T) ; => "a#b#c#"
(acet-str-replace "[0-9]+" "#" "a1b22c333" nil T 2) ; => "a#b#c333"
(acet-str-replace "(b)([0-9]+)" "<$2$1>" "xB12yb3" T T) ; => "x<12B>y<3b>"
(acet-str-replace "x*" "-" "ab" nil T) ; => "-a-b-"
; ... a long string does not exhaust the stack of the matcher
(progn (setq s "a") (repeat 17 (setq s (strcat s s))) (strlen s)) ; => 131072
(acet-str-replace "(a|b)*" "x" s nil T) ; => "xx"
(strlen (acet-str-replace "a" "" s nil T 100000)) ; => 31072
; ... argument errors print the usage line
(acet-str-replace "b" "x" "abcb" nil nil -1) ; => Usage: (acet-str-replace <find> <replace> <string> [<ignore-case> [<use-regexp> [<count>]]])
; .. ; 错误: ADS 请求错误
(acet-str-replace "b" "x" "abcb" nil nil 1.0) ; => Usage: (acet-str-replace <find> <replace> <string> [<ignore-case> [<use-regexp> [<count>]]])
; .. ; 错误: ADS 请求错误
(acet-str-replace 'b "x" "abcb") ; => Usage: (acet-str-replace <find> <replace> <string> [<ignore-case> [<use-regexp> [<count>]]])
; .. ; 错误: ADS 请求错误
(acet-str-replace "b" "x") ; => Usage: (acet-str-replace <find> <replace> <string> [<ignore-case> [<use-regexp> [<count>]]])
; .. ; 错误: ADS 请求错误
(acet-str-replace "(" "x" "a(b" nil T) ; => Usage: (acet-str-replace <find> <replace> <string> [<ignore-case> [<use-regexp> [<count>]]])
; .. ; 错误: ADS 请求错误

; The other twelve: a result each, then the count errors.
(acet-str-collate "a" "b") ; => -1
(acet-str-collate "b" "b") ; => 0
(setenv "ACETTEST" "v1") ; => "v1"
(acet-str-env-expand "<%ACETTEST%> %NO_SUCH_VAR_X% 100%%") ; => "<v1> %NO_SUCH_VAR_X% 100%"
(acet-str-equal "Abc" "aBC") ; => T
(acet-str-equal "Abc" "aBD") ; => nil
(acet-str-esc-wildcards "a*b.c#") ; => "a`*b`.c`#"
(wcmatch "a*b" (acet-str-esc-wildcards "a*b")) ; => T
(acet-str-find "b" "abcb") ; => 2
(acet-str-find "B" "abcb") ; => nil
(acet-str-find "[c-z]" "abcb" nil T) ; => 3
(acet-str-m-find "B" "abcb" T) ; => (2 4)
(acet-str-m-find "aa" "aaaaa") ; => (1 3)
(acet-str-is-printable "ab c") ; => T
(acet-str-is-printable "ab\n") ; => nil
(acet-str-list-select "a*" '("abc" "bcd" "Axe")) ; => ("abc" "Axe")
(acet-str-list-select "a*" '("abc" 5)) ; => ; 错误: 参数类型错误: stringp 5
(acet-str-lr-trim "xy" "xyhixx") ; => "hi"
(acet-str-space-trim "  hi \t") ; => "hi"
(acet-str-to-list "," "a,b,,c") ; => ("a" "b" "" "c")
(acet-str-to-list ", " "a, b") ; => ("a" "b")
(acet-str-to-list "," "") ; => ("")
(acet-str-wcmatch "ABC" "a*") ; => T
(acet-str-wcmatch "ABC" "b*") ; => nil
(acet-str-collate "a") ; => ; 错误: 参数太少
(acet-str-env-expand) ; => ; 错误: 参数太少
(acet-str-equal "a") ; => ; 错误: 参数太少
(acet-str-esc-wildcards "a" "b") ; => ; 错误: 参数太多
(acet-str-find "a") ; => ; 错误: 参数太少
(acet-str-is-printable) ; => ; 错误: 参数太少
(acet-str-list-select "a") ; => ; 错误: 参数太少
(acet-str-lr-trim "a") ; => ; 错误: 参数太少
(acet-str-m-find "a" "b" nil nil nil) ; => ; 错误: 参数太多
(acet-str-space-trim) ; => ; 错误: 参数太少
(acet-str-to-list ",") ; => ; 错误: 参数太少
(acet-str-wcmatch "a") ; => ; 错误: 参数太少
