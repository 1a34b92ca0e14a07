; Type predicates, symbol built-ins and Ravn's small additions.

; --- NULL NOT ATOM NUMBERP VL-SYMBOLP ---
(null nil) ; => T
(not '()) ; => T
(null 0) ; => nil
(null "") ; => nil
(not (list 1)) ; => nil
(null) ; => ; 错误: 参数太少
(not 1 2) ; => ; 错误: 参数太多
(atom nil) ; => T
(atom '(1)) ; => nil
(atom '(1 . 2)) ; => nil
(atom 'a) ; => T
(atom "s") ; => T
(atom car) ; => T
(numberp "1") ; => nil
(numberp 1) ; => T
(numberp 4294967296) ; => T
(numberp 1.5) ; => T
(numberp nil) ; => nil
(vl-symbolp nil) ; => nil
(vl-symbolp 'a) ; => T
(vl-symbolp "a") ; => nil
(vl-symbolp t) ; => T

; --- BOUNDP ---
(boundp 'never-set) ; => nil
(setq a 1)
(boundp 'a) ; => T
(boundp 5) ; => nil
(boundp "a") ; => nil
(setq a nil)
(boundp 'a) ; => nil
(boundp) ; => ; 错误: 参数太少

; --- VL-SYMBOL-VALUE VL-SYMBOL-NAME ---
(setq v '(1 2))
(vl-symbol-value 'v) ; => (1 2)
(vl-symbol-value 'never-set-either) ; => nil
(vl-symbol-value 5) ; => ; 错误: 参数类型错误: symbolp 5
(vl-symbol-name 'abc) ; => "ABC"
(vl-symbol-name "a") ; => ; 错误: 参数类型错误: symbolp "a"
(vl-symbol-name) ; => ; 错误: 参数太少

; --- TYPE ---
(type nil) ; => nil
(type '()) ; => nil
(type 1) ; => INT
(type 100000) ; => INT
(type 4294967296) ; => INT
(type 1.5) ; => REAL
(type "a") ; => STR
(type 'a) ; => SYM
(type '(1 . 2)) ; => LIST
(type strcat) ; => SUBR
(eq (type 1) 'int) ; => T
(type) ; => ; 错误: 参数太少

; --- SET ---
(set 'b 5) ; => 5
b ; => 5
(set (read "c") '(x y)) ; => (X Y)
c ; => (X Y)
(setq name 'd)
(set name "via a variable") ; => "via a variable"
d ; => "via a variable"
(set "a" 5) ; => ; 错误: 参数类型错误: symbolp: "a"
(set 'b) ; => ; 错误: 参数太少

; --- ATOMS-FAMILY ---
(atoms-family 1 '("CAR" "NO-SUCH-NAME")) ; => ("CAR" nil)
(atoms-family 0 '("car" "strcat")) ; => (CAR STRCAT)
(setq defined-here 1)
(atoms-family 1 '("defined-here")) ; => ("DEFINED-HERE")
(atoms-family 1 '("NEVER-SET")) ; => (nil)
; a built-in this file has not used yet is there all the same
(atoms-family 1 '("VL-STRING-RIGHT-TRIM")) ; => ("VL-STRING-RIGHT-TRIM")
(atoms-family 1 nil) ; => nil
(atoms-family -1) ; => ; 错误: 无效参数: -1
(atoms-family 0 5) ; => ; 错误: 参数类型错误: consp 5
(atoms-family 0 '(car)) ; => ; 错误: 提供的参数无效，应为字符串。CAR
(atoms-family 0 '("CAR" 1)) ; => ; 错误: 提供的参数无效，应为字符串。1
(atoms-family "0") ; => ; 错误: 参数类型错误: fixnump: "0"
; without names: every symbol of the environment, as symbols or names
(and (member 'car (atoms-family 0)) (member "STRCAT" (atoms-family 1)) T) ; => T
(vl-every 'vl-symbolp (atoms-family 0)) ; => T
(vl-every '(lambda (s) (= (type s) 'STR)) (atoms-family 1)) ; => T

; --- TAN LOG10 ---
(tan (/ pi 2)) ; => 0.0
(tan (* 3 (/ pi 2))) ; => 0.0
(tan 0) ; => 0.0
(tan (/ pi 4)) ; => 1.0
(tan "x") ; => ; 错误: 参数类型错误: numberp: "x"
(log10 100) ; => 2.0
(log10 0.001) ; => -3.0
(log10 0) ; => ; 错误: 参数值错误: 0
(log10 -1.5) ; => ; 错误: 参数值错误: -1.5

; --- LPAD RPAD count bytes ---
(lpad "ab" 5) ; => "   ab"
(rpad "ab" 5) ; => "ab   "
(lpad "abcdef" 3) ; => "abc"
(rpad "abcdef" 3) ; => "abc"
(lpad "ab" 2) ; => "ab"
(lpad "ab" 0) ; => ""
(lpad "ab" 4 "ignored" 7) ; => "  ab"
(strlen (lpad "中" 5)) ; => 5
(lpad "a" 40000) ; => ; 错误: 参数值错误: 40000
(lpad "a" 2.0) ; => ; 错误: 参数类型错误: fixnump: 2.0
(rpad 1 2) ; => ; 错误: 参数类型错误: stringp 1
(lpad "a") ; => ; 错误: 参数太少

; --- TRIM ---
(trim "  a  b  ") ; => "a  b"
(trim "  a  b  " "M") ; => "  ab  "
(trim "  a  b  " "b") ; => "a  b  "
(trim "  a  b  " "E") ; => "  a  b"
(trim "  a  b  " "bem") ; => "ab"
(trim "  a  b  " "x") ; => "  a  b  "
(trim "\t a \t") ; => "\t a \t"
(trim "   ") ; => ""
(trim "" "BEM") ; => ""
(trim 1) ; => ; 错误: 参数类型错误: stringp 1
(trim "a" 1) ; => ; 错误: 参数类型错误: stringp 1

; --- VMON ---
(vmon) ; => nil
(vmon 1) ; => ; 错误: 参数太多
