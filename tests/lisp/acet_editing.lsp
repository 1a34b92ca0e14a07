; Express tools, object editing and settings: one row per function with a
; real result on a small drawing made here, its argument-count error, and
; the edge cases that matter (the system-variable stack with nil sets, undo
; grouping when a group is already open, placeholders aborting the body).

; --- the library's settings: drawing, profile, fixed profile ---
(acet-setvar '("ACET-T1" (1 "a" 2.5))) ; => (1 "a" 2.5)
(acet-getvar '("acet-t1")) ; => (1 "a" 2.5)
(acet-getvar-dwg "ACET-T1") ; => (1 "a" 2.5)
(acet-setvar '("ONLYDWG" 7 1)) ; => 7
(list (acet-getvar-dwg "ONLYDWG") (acet-getvar-cprofile "ONLYDWG") (acet-getvar-fixed-profile "ONLYDWG")) ; => (7 nil nil)
(acet-setvar-cprofile "PRO" "p") ; => "p"
(acet-getvar-cprofile "PRO") ; => "p"
(acet-setvar-fixed-profile "FIX" 3) ; => 3
(acet-getvar-fixed-profile "FIX") ; => 3
(acet-setvar-dwg "D" '(1 2)) ; => (1 2)
(acet-getvar-dwg "D") ; => (1 2)
; the first place of the flags that holds the name wins
(acet-var-setvar "BOTH" "fix" 4) ; => "fix"
(acet-var-setvar "BOTH" "dwg" 1) ; => "dwg"
(acet-var-getvar "BOTH") ; => "dwg"
(acet-var-getvar "BOTH" 6) ; => "fix"
(acet-getvar '("NOWHERE")) ; => nil
(acet-getvar "ACET-T1") ; => ; 错误: 参数类型错误: listp "ACET-T1"
(acet-getvar) ; => ; 错误: 参数太少
(acet-setvar '("X" 1) 2) ; => ; 错误: 参数太多
(acet-getvar-dwg) ; => ; 错误: 参数太少
(acet-getvar-cprofile "A" 1) ; => ; 错误: 参数太多
(acet-getvar-fixed-profile) ; => ; 错误: 参数太少
(acet-setvar-dwg "A") ; => ; 错误: 参数太少
(acet-setvar-cprofile "A") ; => ; 错误: 参数太少
(acet-setvar-fixed-profile "A") ; => ; 错误: 参数太少
(acet-var-getvar) ; => ; 错误: 参数太少
(acet-var-setvar "A") ; => ; 错误: 参数太少

; --- system variables ---
(= (acet-full-dwgname) (strcat (getvar "DWGPREFIX") (getvar "DWGNAME"))) ; => T
(acet-full-dwgname 1) ; => ; 错误: 参数太多
(acet-set-cmdecho 0) ; => 1
(getvar "CMDECHO") ; => 0
(acet-set-cmdecho) ; => ; 错误: 参数太少

; the stack: each set saves the old values, restore takes the last set back
(acet-sysvar-set '("OSMODE" 0 "ORTHOMODE" 1)) ; => ((("OSMODE" . 4133) ("ORTHOMODE" . 0)))
(list (getvar "OSMODE") (getvar "ORTHOMODE")) ; => (0 1)
(acet-sysvar-set nil) ; => ((("OSMODE" . 4133) ("ORTHOMODE" . 0)) nil)
(acet-sysvar-set '("OSMODE")) ; => ((("OSMODE" . 4133) ("ORTHOMODE" . 0)) nil nil)
(acet-sysvar-restore) ; => nil
(acet-sysvar-restore) ; => nil
(acet-sysvar-restore) ; => (("OSMODE" . 4133) ("ORTHOMODE" . 0))
(list (getvar "OSMODE") (getvar "ORTHOMODE")) ; => (4133 0)
(acet-sysvar-restore) ; => nil
; a value the host refuses fails, and the set changed so far is still saved
(acet-sysvar-set '("OSMODE" 1 "CMDNAMES" "X")) ; => ; 错误:  变量设置被拒绝: CMDNAMES "X"
(getvar "OSMODE") ; => 1
(acet-sysvar-restore) ; => (("OSMODE" . 4133))
(getvar "OSMODE") ; => 4133
(acet-sysvar-set) ; => ; 错误: 参数太少
(acet-sysvar-restore 1) ; => ; 错误: 参数太多
