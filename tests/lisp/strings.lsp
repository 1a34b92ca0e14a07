; String built-ins and the conversions between text and numbers.

; --- STRCAT STRLEN ---
(strcat) ; => ""
(strcat "ab" "" "cd") ; => "abcd"
(strcat "a" 1) ; => ; 错误: 参数类型错误: stringp 1
(strcat "中" "文") ; => "中文"
(strlen) ; => 0
(strlen "abc" "de") ; => 5
(strlen "中文字") ; => 9
(strlen "a" 'b) ; => ; 错误: 参数类型错误: stringp B
; host strings (the trims answer them) mix freely with engine strings
(strcat "ab" (vl-string-trim " " " cd ")) ; => "abcd"
(strlen (vl-string-trim " " " 中 ")) ; => 3

; --- SUBSTR counts characters from 1 ---
(substr "hello" 2 3) ; => "ell"
(substr "hello" 2) ; => "ello"
(substr "hello" 2 nil) ; => "ello"
(substr "hello" 1 -1) ; => "hello"
(substr "hello" 0) ; => ""
(substr "hello" 6) ; => ""
(substr "hello" 5 10) ; => "o"
(substr "中文字abc" 2 2) ; => "文字"
(substr (vl-string-trim " " " 中文 ") 2) ; => "文"
(setq long (strcat "中" (lpad "" 100) "文x"))
(substr long 102 2) ; => "文x"
(substr long 100 4) ; => "  文x"
(substr "hello" 1.5) ; => ; 错误: 参数类型错误: fixnump: 1.5
(substr "hello" 2 "x") ; => ; 错误: 参数类型错误: fixnump: "x"
(substr 5 1) ; => ; 错误: 参数类型错误: stringp 5
(substr "hello") ; => ; 错误: 参数太少

; --- STRCASE maps every character's case ---
(strcase "Ab") ; => "AB"
(strcase "Ab" T) ; => "ab"
(strcase "Ab" nil) ; => "AB"
(strcase "éa Straße Ωμ") ; => "ÉA STRAßE ΩΜ"
(strcase "ÉA ΩΜ 中" T) ; => "éa ωμ 中"
(strcase 1) ; => ; 错误: 参数类型错误: stringp 1

; --- WCMATCH ---
(wcmatch "abc" "a*") ; => T
(wcmatch "LINE" "ARC,LINE") ; => T
(wcmatch "line" "LINE") ; => nil
(wcmatch "A12" "@##") ; => T
(wcmatch "abc" "~a*") ; => nil
(wcmatch "b" "[~abc]") ; => nil
(wcmatch "*" "`*") ; => T
(wcmatch 1 "a") ; => ; 错误: 参数类型错误: stringp 1
(wcmatch "a" 'a) ; => ; 错误: 参数类型错误: stringp A

; --- READ ---
(read "(1 2) 3") ; => (1 2)
(read) ; => nil
(read "") ; => nil
(read "  ; only a comment") ; => nil
; comments end a token and are skipped, as when the text is loaded from a file
(read "5;x") ; => 5
(read "abc;def") ; => ABC
(read "(a ;note\n b)") ; => (A B)
(read "(a ;|block|; b)") ; => (A B)
(read "\"x;y\"") ; => "x;y"
(read "abc") ; => ABC
(read "\"str\"") ; => "str"
(read "'(1 . 2)") ; => (QUOTE (1 . 2))
(read ")") ; => ; 错误: unexpected')'
(read 5) ; => ; 错误: 参数类型错误: stringp 5

; --- VL-STRING-SEARCH ---
(vl-string-search "lo" "hello") ; => 3
(vl-string-search "l" "hello" 4) ; => nil
(vl-string-search "l" "hello" nil) ; => 2
(vl-string-search "l" "hello" 5) ; => nil
(vl-string-search "" "abc") ; => 0
(vl-string-search "l" "hello" 6) ; => ; 错误: 参数类型错误: string position out of range 6
(vl-string-search "l" "hello" -1) ; => ; 错误: 参数值错误: 非负: -1
(vl-string-search "l" "hello" 1.0) ; => ; 错误: 参数类型错误: fixnump: 1.0
(vl-string-search "文" "中文") ; => 3

; --- VL-STRING-POSITION ---
(vl-string-position 108 "hello") ; => 2
(vl-string-position 108 "hello" nil T) ; => 3
(vl-string-position 108 "hello" 4 T) ; => nil
(vl-string-position 108 "hello" 3) ; => 3
(vl-string-position 122 "hello") ; => nil
(vl-string-position 300 "hello") ; => nil
(vl-string-position 108 "hello" 6) ; => ; 错误: 参数类型错误: string position out of range 6
(vl-string-position "l" "hello") ; => ; 错误: 参数类型错误: fixnump: "l"

; --- VL-STRING-ELT ---
(vl-string-elt "abc" 0) ; => 97
(vl-string-elt "abc" nil) ; => 97
(vl-string-elt "abc" 3) ; => 0
(vl-string-elt "abc" 4) ; => ; 错误: 参数类型错误: string position out of range 4
(vl-string-elt "abc" -1) ; => ; 错误: 参数值错误: 非负: -1
(vl-string-elt "abc") ; => ; 错误: 参数太少

; --- VL-STRING->LIST and ASCII count bytes ---
(vl-string->list "") ; => nil
(vl-string->list "AB") ; => (65 66)
(vl-string->list 'ab) ; => (65 66)
(vl-string->list "中a") ; => (228 184 173 97)
(vl-string->list 5) ; => ; 错误: 参数类型错误: (or stringp symbolp): 5
(ascii "中") ; => 228
(ascii "A") ; => 65
(ascii "") ; => 0
(ascii 5) ; => ; 错误: 参数类型错误: stringp 5

; --- VL-STRING-SUBST replaces one occurrence ---
(vl-string-subst "X" "l" "hello") ; => "heXlo"
(vl-string-subst "X" "l" "hello" 3) ; => "helXo"
(vl-string-subst "X" "z" "hello") ; => "hello"
(vl-string-subst "" "ll" "hello") ; => "heo"
(vl-string-subst "X" "" "abc") ; => "Xabc"
(vl-string-subst "X" "c" "abc" 3) ; => "abc"
(vl-string-subst "X" "c" "abc" 4) ; => ; 错误: 参数类型错误: string position out of range 4
(vl-string-subst 'x "l" "hello") ; => ; 错误: 参数类型错误: stringp X

; --- VL-STRING-TRANSLATE ---
(vl-string-translate "aa" "xy" "banana") ; => "bynyny"
(vl-string-translate "abc" "x" "cab") ; => "cxb"
(vl-string-translate "" "xyz" "abc") ; => "abc"
(vl-string-translate 'ab "xy" 'abc) ; => "xyC"
(vl-string-translate "a" "b" 5) ; => ; 错误: 参数类型错误: (or stringp symbolp): 5

; --- the three trims ---
(vl-string-trim " " "  a b  ") ; => "a b"
(vl-string-left-trim " " "  a b  ") ; => "a b  "
(vl-string-right-trim " " "  a b  ") ; => "  a b"
(vl-string-trim " \t\n" "\n\t x \t") ; => "x"
(vl-string-trim "ab" "abcba") ; => "c"
(vl-string-trim "abc" "abcba") ; => ""
(vl-string-trim "" " a ") ; => " a "
(vl-string-trim "A" 'abca) ; => "BC"
(vl-string-trim 1 "a") ; => ; 错误: 参数类型错误: (or stringp symbolp): 1
(vl-string-trim " ") ; => ; 错误: 参数太少
(type (vl-string-trim " " " cd ")) ; => STR

; --- VL-STRING-MISMATCH ---
(vl-string-mismatch "abcd" "abxd") ; => 2
(vl-string-mismatch "abc" "xbc" 1 1) ; => 2
(vl-string-mismatch "abc" "abc" nil nil) ; => 3
(vl-string-mismatch "abc" "abc" 3 0) ; => 0
(vl-string-mismatch "ABcd" "abCD") ; => 0
(vl-string-mismatch "ABcd" "abCD" 0 0 T) ; => 4
(vl-string-mismatch "ÉCOLE" "école" 0 0 T) ; => 6
(vl-string-mismatch "abc" "abc" 4) ; => ; 错误: 参数值错误: string position out of range 4
(vl-string-mismatch "abc" "abc" 0 -1) ; => ; 错误: 参数值错误: 非负: -1
(vl-string-mismatch "abc" 5) ; => ; 错误: 参数类型错误: stringp 5

; --- VL-PRIN1-TO-STRING VL-PRINC-TO-STRING ---
(vl-prin1-to-string "a") ; => "\"a\""
(vl-princ-to-string "a") ; => "a"
(vl-prin1-to-string '(1 "a\n" b 2.0)) ; => "(1 \"a\\n\" B 2.0)"
(vl-princ-to-string '(1 "a" b)) ; => "(1 a B)"
(vl-prin1-to-string) ; => ; 错误: 参数太少

; --- ATOI ATOF ITOA CHR ---
(atoi "12abc") ; => 12
(atoi "abc") ; => 0
(atoi "  -42") ; => -42
(atoi "4294967297") ; => 1
(atoi "99999999999999999999") ; => -1
(atoi 12) ; => ; 错误: 参数类型错误: stringp 12
(atof "1.5e2x") ; => 150.0
(atof "abc") ; => 0.0
(atof " .5") ; => 0.5
(itoa -5) ; => "-5"
(itoa 4294967296) ; => "4294967296"
(itoa 1.5) ; => ; 错误: 参数类型错误: fixnump: 1.5
(chr 65) ; => "A"
(chr 321) ; => "A"
(chr 0) ; => ""
(ascii (chr 200)) ; => 200
(strlen (chr 200)) ; => 1
(chr "a") ; => ; 错误: 参数类型错误: fixnump: "a"

; --- RTOS DISTOF (LUNITS 2, LUPREC 4, DIMZIN 0 by default) ---
(rtos 15) ; => "15.0000"
(rtos 15 1 4) ; => "1.5000E+01"
(rtos 15 2 2) ; => "15.00"
(rtos 15 3 2) ; => "1'-3.00\""
(rtos 17.5 4 2) ; => "1'-5 1/2\""
(rtos 17.5 5 3) ; => "17 1/2"
(rtos -0.5 2 1) ; => "-0.5"
; at the edges every unit conversion gives a correct text or nil, never NaN
(setq inf (atof "1e999") nan (- inf inf))
(rtos 1e300 2 4) ; => nil
(rtos 1e308 3 8) ; => nil
(rtos 1e16 3 2) ; => "833333333333333'-4.00\""
(rtos 1e15 3 2) ; => "83333333333333'-4.00\""
(rtos 143.999 3 2) ; => "12'"
(rtos 1e20 5 4) ; => nil
(rtos 1e308 1 2) ; => "1.00E+308"
(rtos inf) ; => nil
(rtos nan 2 2) ; => nil
(angtos inf) ; => nil
(angtos nan 1 4) ; => nil
(angtof "1e308") ; => nil
(distof "1e308'") ; => nil
(distof "1e308") ; => 1.0e+308
(cvunit inf "m" "mm") ; => nil
(cvunit nan "m" "mm") ; => nil
(cvunit 1e308 "m" "mm") ; => nil
(cvunit (list 1.0 nan) "m" "mm") ; => nil
(rtos 1.5 6 2) ; => ; 错误: 参数值错误: rtos 模式: 6
(rtos 1.5 0) ; => ; 错误: 参数值错误: rtos 模式: 0
(rtos 1.5 2.0) ; => ; 错误: 参数值错误: rtos 模式: 2.0
(rtos 1.5 2 -1) ; => ; 错误: 参数值错误: rtos 过程: -1
(rtos "1") ; => ; 错误: 参数类型错误: numberp: "1"
(rtos) ; => ; 错误: 参数太少
(rtos 1 2 3 4) ; => ; 错误: 参数太多
(distof "abc") ; => nil
(distof "17.5") ; => 17.5
(distof "1.75E+01" 1) ; => 17.5
(distof "1'-5 1/2\"" 4) ; => 17.5
(distof "17 1/2" 5) ; => 17.5
(distof "1'-5.50\"") ; => 17.5
(distof (rtos 123.25 4 2) 4) ; => 123.25
(distof "1" 0) ; => ; 错误: 参数值错误: distof 模式: 0
(distof "1" nil) ; => ; 错误: 参数值错误: distof 模式: nil
(distof 1) ; => ; 错误: 参数类型错误: stringp 1

; --- ANGTOS ANGTOF (AUNITS 0, AUPREC 0) ---
(angtos pi) ; => "180"
(angtos pi 0 2) ; => "180.00"
(angtos (/ pi 4) 1 4) ; => "45d0'0\""
(angtos 1.0 2 3) ; => "63.662g"
(angtos 1.0 3 3) ; => "1.000r"
(angtos (/ pi 4) 4 2) ; => "N 45d0' E"
(angtos (- (/ pi 2)) 0 1) ; => "270.0"
(angtos 1 5) ; => ; 错误: 参数值错误: angtos 模式: 5
(angtos 1 -1) ; => ; 错误: 参数值错误: angtos 模式: -1
(angtos 1 0 -1) ; => ; 错误: 参数值错误: angtos 过程: -1
(angtof "45") ; => 0.785398
(angtof "N 45d E" 4) ; => 0.785398
(angtof "50g" 2) ; => 0.785398
(angtof "50" 2) ; => 0.785398
(angtof "45d30'" 1) ; => 0.794125
(angtof "x") ; => nil
(angtof "45" 5) ; => ; 错误: 参数值错误: angtof 模式: 5

; --- CVUNIT ---
(cvunit 1 "inch" "mm") ; => 25.4
(cvunit 2 "feet" "inches") ; => 24.0
(cvunit 1 "acre" "square feet") ; => 43560.0
(cvunit 100 "celsius" "fahrenheit") ; => 212.0
(cvunit '(1 2) "ft" "in") ; => (12.0 24.0)
(cvunit '(1 2 3) "m" "cm") ; => (100.0 200.0 300.0)
(cvunit 1 "inch" "kg") ; => nil
(cvunit 1 "no-such-unit" "m") ; => nil
(cvunit "x" "inch" "mm") ; => ; 错误: 参数类型错误: numberp: "x"
(cvunit '(1 2 3 4) "m" "cm") ; => ; 错误: 参数类型错误: numberp: (1 2 3 4)
(cvunit 1 2 "m") ; => ; 错误: 参数类型错误: stringp 2

; --- TRANS (the user system is the world by default) ---
(trans '(1 2 3) 0 1) ; => (1.0 2.0 3.0)
(trans '(1 2) 0 1) ; => (1.0 2.0 0.0)
(trans '(1 2 3) '(1 0 0) 0) ; => (3.0 1.0 2.0)
(trans '(1 2 3) 0 '(0 0 -1)) ; => (-1.0 2.0 -3.0)
(trans '(1 2 3) 0 '(0 0 -1) T) ; => (-1.0 2.0 -3.0)
(trans '(1 2 3) 9 0) ; => nil
(trans '(1 2 3) 0 '(0 0 0)) ; => nil
(trans '(1 2 3) 0 '(1 2)) ; => ; 错误: 参数类型错误: 坐标系定义: (1 2)
(trans '(1 2 3) "w" 0) ; => ; 错误: 参数类型错误: 坐标系定义: "w"
(trans 5 0 1) ; => ; 错误: 参数类型错误: 二维/三维点: 5
(trans '(1 2 3) 0) ; => ; 错误: 参数太少
