; System variables: reading by string or symbol, kinds and ranges checked on
; SETVAR (a refusal changes nothing), read-only variables, the modification
; counter, command names and the version text.
(getvar "clayer") ; => "0"
(getvar 'CLAYER) ; => "0"
(getvar "LUPREC") ; => 4
(getvar "no-such-variable") ; => nil
(getvar) ; => ; 错误: 参数太少
(getvar 5) ; => ; 错误: 参数类型错误: (or stringp symbolp): 5
; a running program never sees itself in CMDACTIVE
(getvar "cmdactive") ; => 0

; accepted values come back as given; integers widen to reals
(setvar "LUPREC" 2) ; => 2
(getvar "luprec") ; => 2
(setvar "ltscale" 2) ; => 2
(getvar "ltscale") ; => 2.0
(setvar 'userr1 2.5) ; => 2.5
(setvar "USERS1" "文字") ; => "文字"
(getvar "users1") ; => "文字"
(setvar "lastpoint" '(1 2)) ; => (1 2)
(getvar "lastpoint") ; => (1.0 2.0 0.0)
(setvar "limmax" '(100 50 7)) ; => (100 50 7)
(getvar "limmax") ; => (100.0 50.0)
(setvar "cecolor" "rgb:10,20,30") ; => "rgb:10,20,30"
(getvar "cecolor") ; => "RGB:10,20,30"
(setvar "cecolor" "bylayer") ; => "bylayer"
(getvar "cecolor") ; => "BYLAYER"
(setvar "clayer" "墙") ; => "墙"

; refused: out of range, wrong kind, read-only, unknown; the value stays
(setvar "luprec" 9) ; => ; 错误:  变量设置被拒绝: luprec 9
(setvar "ltscale" 0) ; => ; 错误:  变量设置被拒绝: ltscale 0
(setvar "osmode" 1.0) ; => ; 错误:  变量设置被拒绝: osmode 1.0
(setvar "useri1" 70000) ; => ; 错误:  变量设置被拒绝: useri1 70000
(setvar "cmdecho" nil) ; => ; 错误:  变量设置被拒绝: cmdecho nil
(setvar "clayer" "") ; => ; 错误:  变量设置被拒绝: clayer ""
(setvar "cecolor" "256") ; => ; 错误:  变量设置被拒绝: cecolor "256"
(setvar "cecolor" "RGB:1,2") ; => ; 错误:  变量设置被拒绝: cecolor "RGB:1,2"
(setvar "handseed" "FF") ; => ; 错误:  变量设置被拒绝: handseed "FF"
(setvar "dwgname" "x.dwg") ; => ; 错误:  变量设置被拒绝: dwgname "x.dwg"
(setvar "no-such-variable" 1) ; => ; 错误:  变量设置被拒绝: no-such-variable 1
(list (getvar "luprec") (getvar "ltscale") (getvar "clayer")) ; => (2 2.0 "墙")
; values no variable can hold
(setvar "osmode" '(1 . 2)) ; => ; 错误: 参数值错误: osmode 变量值: (1 . 2)
(setvar "osmode" '(1 2 3 4)) ; => ; 错误: 参数值错误: osmode 变量值: (1 2 3 4)
(setvar "osmode" 'abc) ; => ; 错误: 参数值错误: osmode 变量值: ABC
(setvar "osmode") ; => ; 错误: 参数太少

; DBMOD counts changes to drawing variables, not to session ones
(setq d (getvar "dbmod"))
(setvar "cmdecho" 0) ; => 0
(= d (getvar "dbmod")) ; => T
(acad-push-dbmod) ; => T
(setvar "textsize" 5.0) ; => 5.0
(= (1+ d) (getvar "dbmod")) ; => T
(acad-pop-dbmod) ; => T
(= d (getvar "dbmod")) ; => T
(acad-pop-dbmod) ; => nil
(acad-push-dbmod 1) ; => ; 错误: 参数太多

; command names in the other language form
(getcname "_LspInnerLoadInit") ; => "LspInnerLoadInit"
(getcname "lspinnerloadinit") ; => "_LspInnerLoadInit"
(getcname "no-such-command") ; => nil
(getcname 'line) ; => ; 错误: 参数类型错误: stringp LINE

(ver) ; => "Ravn LISP 2022 (en)"
(ver 1) ; => ; 错误: 参数太多
