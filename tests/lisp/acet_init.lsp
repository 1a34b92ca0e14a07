; The express-tools initialisation group and the library's global
; variables. The library is part of the engine: asking whether it is
; loaded or installed answers T.
(list acet:helpfile acet:arx-lib acet:fas-lib) ; => ("" "jdetutil.arx" "jdetutil.fas")
(list acet:vardwg acet:varpro acet:varfix acet:varall acet:acetauto) ; => (1 2 4 7 0)
(list acet:prodkey acet:website) ; => ("Software\\Ravn\\Ravn LISP\\2022" "https://ravn-lisp.example/")
(acet-init-prodkey) ; => "Software\\Ravn\\Ravn LISP\\2022"
(= (logior acet:vardwg acet:varpro acet:varfix) acet:varall) ; => T

(acet-init) ; => T
(acet-init-acetutil-arx) ; => T
(acet-init-exclude-list) ; => nil
(acet-init-express-installed) ; => T
(acet-init-fas-lib) ; => T
(acet-init-fas-lib T) ; => T
(acet-init-force-load-arx-lib) ; => T
; a folder put on the support path is searched by FINDFILE, once only
(findfile "acet_lib_probe.lsp") ; => nil
(progn (vl-mkdir "lib") (setq f (open "lib/acet_lib_probe.lsp" "w")) (close f) (acet-init-add-lib-dir "lib")) ; => T
(acet-init-add-lib-dir "lib") ; => T
(null (findfile "acet_lib_probe.lsp")) ; => nil
(acet-init-add-lib-dir "no-such-folder") ; => nil
(acet-init-add-lib-dir 1) ; => ; 错误: 参数类型错误: stringp 1

; the two placeholders end the evaluation in the error state whose value is
; nil: nothing after them runs, and no error line is shown
(progn (acet-init-placemenu) (princ "after")) ; => Function Not Implemented.
(progn (acet-init-get-update 1 2) (princ "after")) ; => Function Not Implemented.

; argument counts
(acet-init 1) ; => ; 错误: 参数太多
(acet-init-acetutil-arx 1) ; => ; 错误: 参数太多
(acet-init-add-lib-dir) ; => ; 错误: 参数太少
(acet-init-exclude-list 1) ; => ; 错误: 参数太多
(acet-init-express-installed 1) ; => ; 错误: 参数太多
(acet-init-fas-lib 1 2) ; => ; 错误: 参数太多
(acet-init-force-load-arx-lib 1) ; => ; 错误: 参数太多
(acet-init-prodkey 1) ; => ; 错误: 参数太多
