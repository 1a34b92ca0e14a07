; PRINC PRIN1 PRINT TERPRI: what reaches the command line or a file, and
; what they return. The console echoes each result on its own line after
; what the input printed.

; --- to the command line ---
(princ "a") ; => a
            ; .. "a"
(prin1 "a") ; => "a"
            ; .. "a"
(print "a") ; => "a"
            ; .. "a"
(princ '(1 "a" (b . "c"))) ; => (1 a (B . c))
                           ; .. (1 "a" (B . "c"))
(prin1 '(1 "a" (b . "c"))) ; => (1 "a" (B . "c"))
                           ; .. (1 "a" (B . "c"))
(princ "line1\nline2") ; => line1
                       ; .. line2
                       ; .. "line1\nline2"
(prin1 "tab\there") ; => "tab\there"
                    ; .. "tab\there"
(prin1 (chr 1)) ; => "\001"
                ; .. "\001"
(princ 'sym) ; => SYM
             ; .. SYM
(princ 2.0) ; => 2.0
            ; .. 2.0
(princ nil) ; => nil
            ; .. nil
; PRINC prints nothing for a text ending in a carriage return; PRIN1 quotes it
(princ "a\r") ; => "a\r"
(prin1 "a\r") ; => "a\r"
              ; .. "a\r"
; the result is the argument itself
(+ 1 (princ 5)) ; => 5
                ; .. 6
(setq r (prin1 '(x)))
r ; => (X)
(eq r (princ r)) ; => (X)
                 ; .. T
; PRINT puts a newline before and a blank after the text
(strcat "<" (vl-princ-to-string (print 1)) ">") ; => 1
                                                ; .. "<1>"

; --- no argument: nothing printed (PRINT alone prints a newline), no value echoed ---
(princ) ; =>
(prin1) ; =>
(print) ; =>
(progn (princ "x") (princ)) ; => x
(terpri) ; => nil
(terpri 1) ; => ; 错误: 参数太多

; --- a second argument must be a file open for writing ---
(print 1 2) ; => ; 错误: 参数类型错误: FILE 2
(princ 1 "f") ; => ; 错误: 参数类型错误: FILE "f"
(princ 1 nil) ; => ; 错误: 参数类型错误: FILE nil
(princ 1 2 3) ; => ; 错误: 参数太多
(setq f (open "out.txt" "w"))
(princ "a\"b" f) ; => "a\"b"
(prin1 "a\"b" f) ; => "a\"b"
(print '(1 "x") f) ; => (1 "x")
(princ "a\r" f) ; => "a\r"
(prin1 "中" f) ; => "中"
(close f) ; => nil
(princ 1 f) ; => ; 错误: 字符流已关闭: #<file internal>
(setq f (open "out.txt" "r"))
(read-line f) ; => "a\"b\"a\\\"b\""
(read-line f) ; => "(1 \"x\") a\r\"中\""
(read-line f) ; => nil
(princ 1 f) ; => ; 错误: 参数类型错误: FILE #<file "out.txt">
(close f) ; => nil
