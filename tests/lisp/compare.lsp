; The comparison predicates, EQ and EQUAL.

; --- counts ---
(=) ; => ; 错误: 参数太少
(= 1) ; => T
(< "a") ; => T
(eq 1) ; => ; 错误: 参数太少
(eq 1 2 3) ; => ; 错误: 参数太多
(equal 1) ; => ; 错误: 参数太少
(equal 1 1 0 0) ; => ; 错误: 参数太多

; --- numbers ---
(= 1 1.0) ; => T
(= 1 1 1) ; => T
(= 1 1 2) ; => nil
(/= 1 2) ; => T
(/= 1 1) ; => nil
; only neighbours are compared
(/= 1 2 1) ; => T
(< 1 2 3) ; => T
(< 1 3 2) ; => nil
(< 1 1) ; => nil
(<= 1 1 2) ; => T
(<= 2 1) ; => nil
(> 3 2 1) ; => T
(> 3 3) ; => nil
(>= 3 3 1) ; => T
(>= 1 2) ; => nil
(< 1 1.5) ; => T
(> 2.5 2) ; => T
(< 9223372036854775806 9223372036854775807) ; => T
(< -32769 -32768) ; => T

; --- strings: bytes, case-sensitive ---
(< "a" "b") ; => T
(< "B" "a") ; => T
(> "abc" "ab") ; => T
(= "abc" "abc") ; => T
(/= "abc" "ABC") ; => T
(<= "a" "a") ; => T

; --- other kinds ---
(= 1 "a") ; => nil
(/= 1 "a") ; => T
(< 1 "a") ; => ; 错误: 用于比较的参数类型不正确: 1 "a"
(> "a" 1) ; => ; 错误: 用于比较的参数类型不正确: "a" 1
(>= 2 'x) ; => ; 错误: 用于比较的参数类型不正确: 2 X
; the failing pair stops the call even after passing pairs
(< 1 2 "a") ; => ; 错误: 用于比较的参数类型不正确: 2 "a"
(> 1 nil) ; => T
(>= 1 nil) ; => T
(/= 1 nil) ; => T
(< 1 nil) ; => nil
(<= "a" nil) ; => nil
(= 1 nil) ; => nil
(= nil nil) ; => T
(< nil 1) ; => T
(> nil 1) ; => nil
(<= nil nil) ; => T
(= 'a 'a) ; => T
(= 'a 'b) ; => nil
(/= 'a 'b) ; => T
(= 'a "A") ; => nil
(< 'a 'b) ; => ; 错误: 用于比较的参数类型不正确: A B
(= '(1 2) '(1 2)) ; => T
(= '(1 (2 "x")) '(1 (2 "x"))) ; => T
(= '(1 2) '(1 2 3)) ; => nil
(/= '(1 2) '(1 3)) ; => T
(= '(1 . 2) '(1 . 2)) ; => T

; --- EQ: a value comparison ---
(eq 1 1.0) ; => T
(eq 'a 'a) ; => T
(eq "ab" "ab") ; => T
(eq '(1 2) '(1 2)) ; => T
(eq '(1 2) '(1 2.0)) ; => T
(eq 'a 'b) ; => nil
(eq nil nil) ; => T
(eq 1 "1") ; => nil

; --- EQUAL ---
(equal 1 1.0) ; => T
(equal 1.0 1.05 0.1) ; => T
(equal 1.0 1.05) ; => nil
(equal 1 2 1) ; => T
(equal 1 3 1) ; => nil
(equal '(1.0 2.0) '(1.01 2.0) 0.1) ; => T
(equal '(1.0 2.0) '(1.01 2.0)) ; => nil
(equal '(1 (2 3)) '(1 (2 3))) ; => T
(equal '(1 (2 3)) '(1 (2 4))) ; => nil
(equal "a" "a") ; => T
(equal "a" "A") ; => nil
(equal 'x 'x) ; => T
(equal nil nil) ; => T
(equal 1 nil) ; => nil
(equal 1 2 "a") ; => ; 错误: 参数类型错误: numberp: "a"
