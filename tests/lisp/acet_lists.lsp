; Express tools, attributes, layers, lists and entity-list filters: one row
; per function with a real result on a small drawing made here, its
; argument-count error, and the edge cases that matter.

; --- a block with two attributes and a reference of it ---
(progn (entmake '((0 . "BLOCK") (2 . "DOOR") (10 0 0 0) (70 . 2)))
       (entmake '((0 . "ATTDEF") (10 0 0 0) (40 . 0.5) (1 . "A1") (3 . "No?") (2 . "NO") (70 . 0)))
       (entmake '((0 . "ATTDEF") (10 0 1 0) (40 . 0.5) (1 . "W") (3 . "Width?") (2 . "WIDTH") (70 . 0)))
       (entmake '((0 . "ENDBLK")))
       (entmake '((0 . "INSERT") (2 . "DOOR") (66 . 1) (10 10 10 0)))
       (entmake '((0 . "ATTRIB") (10 10 10 0) (40 . 0.5) (1 . "D-7") (2 . "NO") (70 . 0)))
       (entmake '((0 . "ATTRIB") (10 10 11 0) (40 . 0.5) (1 . "900") (2 . "WIDTH") (70 . 0)))
       (entmake '((0 . "SEQEND")))
       (setq ins (entlast))
       (princ)) ; =>
(acet-insert-attrib-get ins) ; => (("NO" . "D-7") ("WIDTH" . "900"))
(mapcar '(lambda (e) (cdr (assoc 0 e))) (acet-insert-attrib-get ins T)) ; => ("ATTRIB" "ATTRIB")
; tags are matched ignoring case; tags the reference lacks change nothing
(acet-insert-attrib-set ins '(("no" . "D-8") ("MISSING" . "x"))) ; => T
(acet-insert-attrib-set ins '(("MISSING" . "x"))) ; => nil
(acet-insert-attrib-get ins) ; => (("NO" . "D-8") ("WIDTH" . "900"))
(acet-insert-attrib-set ins '(("NO" . 5))) ; => ; 错误: 参数类型错误: stringp 5
(acet-insert-attrib-mod ins "width" '((1 . "1000") (40 . 1.0))) ; => T
(mapcar '(lambda (e) (cdr (assoc 40 e))) (acet-insert-attrib-get ins T)) ; => (0.5 1.0)
(acet-insert-attrib-mod ins "NONE" '((1 . "x"))) ; => nil
(setq ln (entmakex '((0 . "LINE") (10 0 0 0) (11 1 0 0))))
(acet-insert-attrib-get ln) ; => ; 错误: 参数类型错误: lentityp <图元名: 29>
(acet-insert-spacial-filter ins) ; => nil
(acet-insert-attrib-get) ; => ; 错误: 参数太少
(acet-insert-attrib-mod ins "NO") ; => ; 错误: 参数太少
(acet-insert-attrib-set ins) ; => ; 错误: 参数太少
(acet-insert-spacial-filter) ; => ; 错误: 参数太少
(acet-is-symbol-table "dimstyle") ; => T
(acet-is-symbol-table "GROUP") ; => nil
(acet-is-symbol-table) ; => ; 错误: 参数太少

; --- layers ---
(command "_.-LAYER" "_N" "WALLS,DOORS,FREE" "_LO" "WALLS,DOORS" "")
(acet-layer-locked "walls") ; => T
(acet-layer-locked "FREE") ; => nil
(acet-layer-locked "NOSUCH") ; => nil
(acet-layer-locked-list) ; => ("WALLS" "DOORS")
(acet-layer-unlock-all) ; => ("WALLS" "DOORS")
(acet-layer-locked-list) ; => nil
(acet-layer-unlock-all) ; => nil
(acet-layer-locked) ; => ; 错误: 参数太少
(acet-layer-locked-list 1) ; => ; 错误: 参数太多
(acet-layer-unlock-all 1) ; => ; 错误: 参数太多

; --- association lists ---
(acet-list-assoc-put '(1 . "b") '((0 . "a") (1 . "x") (1 . "y"))) ; => ((0 . "a") (1 . "b") (1 . "y"))
(acet-list-assoc-put '(2 . "c") '((0 . "a"))) ; => ((0 . "a") (2 . "c"))
(acet-list-assoc-append '(1 . "b") '((0 . "a") (1 . "x"))) ; => ((0 . "a") (1 "x" "b"))
(acet-list-assoc-append '(1 "c" "d") '((1 "a" "b"))) ; => ((1 "a" "b" "c" "d"))
(acet-list-assoc-append '(9 . 0) nil) ; => ((9 . 0))
(acet-list-assoc-remove 1 '((0 . "a") (1 . "x") (1 . "y"))) ; => ((0 . "a"))
(acet-list-m-assoc 1 '((0 . "a") (1 . "x") (1 . "y"))) ; => ((1 . "x") (1 . "y"))
(acet-list-m-assoc "k" '(("K" . 1) ("k" . 2))) ; => (("k" . 2))
(acet-list-group-by-assoc '((a . 1) (b . 2) (a . 3))) ; => ((A 1 3) (B 2))
(acet-list-assoc-put 5 nil) ; => ; 错误: 参数类型错误: consp 5
(acet-list-assoc-append '(1 . 2)) ; => ; 错误: 参数太少
(acet-list-assoc-put '(1 . 2)) ; => ; 错误: 参数太少
(acet-list-assoc-remove 1) ; => ; 错误: 参数太少
(acet-list-group-by-assoc) ; => ; 错误: 参数太少
(acet-list-m-assoc 1) ; => ; 错误: 参数太少

; --- lists, with the argument orders programs use ---
(acet-list-put-nth 'x '(a b c) 1) ; => (A X C)
(acet-list-put-nth 'x '(a b c) 5) ; => (A B C)
(acet-list-remove-nth 1 '(a b c)) ; => (A C)
(acet-list-remove-nth -1 '(a b c)) ; => ; 错误: 参数值错误: -1
(acet-list-insert-nth 'x '(a b c) 0) ; => (X A B C)
(acet-list-insert-nth 'x '(a b c) 9) ; => (A B C X)
(acet-list-is-dotted-pair '(1 . 2)) ; => T
(acet-list-is-dotted-pair '(1 2)) ; => nil
(acet-list-isort '((3 "c") (1 "a") (2 "b") (1 "z")) 0) ; => ((1 "a") (1 "z") (2 "b") (3 "c"))
(acet-list-isort '((3 "c") (1 "a")) 1) ; => ((1 "a") (3 "c"))
(acet-list-isort '((3 "c") (1)) 1) ; => ; 错误: 参数类型错误: listp (1)
; duplicates: numbers and points within the fuzz, others exactly; the first stays
(acet-list-remove-duplicates '(1 2 1.0001 3 (0 0) (0.00001 0) "a" "a" (b)) 0.001) ; => (1 2 3 (0 0) "a" (B))
(acet-list-remove-duplicates '(1 1.0 2 1 (1 2) (1.0 2.0)) nil) ; => (1 2 (1 2))
(acet-list-remove-duplicates nil 0.1) ; => nil
(acet-list-remove-adjacent-dups '(1 1 2 2 1)) ; => (1 2 1)
(acet-list-remove-adjacent-dups '(1.0 1.05 2) 0.1) ; => (1.0 2)
(acet-list-split '(a b c d) 1) ; => ((A) (B C D))
(acet-list-split '(a b) 5) ; => ((A B) nil)
(acet-list-put-nth 'x '(a)) ; => ; 错误: 参数太少
(acet-list-remove-nth 1) ; => ; 错误: 参数太少
(acet-list-insert-nth 'x '(a)) ; => ; 错误: 参数太少
(acet-list-is-dotted-pair) ; => ; 错误: 参数太少
(acet-list-isort '((1))) ; => ; 错误: 参数太少
(acet-list-remove-duplicates) ; => ; 错误: 参数太少
(acet-list-remove-adjacent-dups) ; => ; 错误: 参数太少
(acet-list-split '(a)) ; => ; 错误: 参数太少

; --- selection sets and entity lists ---
(setq ss (acet-list-to-ss (list ins 5 "x" ln)))
(list (sslength ss) (ssmemb ln ss) (ssmemb ins ss)) ; => (2 <图元名: 29> <图元名: 25>)
(entdel ln)
(acet-list-to-ss (list ln)) ; => nil
(acet-list-to-ss nil) ; => nil
(acet-list-to-ss) ; => ; 错误: 参数太少
(acet-elist-add-defaults '((0 . "LINE") (8 . "0") (62 . 1))) ; => ((0 . "LINE") (8 . "0") (62 . 1) (6 . "BYLAYER") (48 . 1.0) (370 . -1))
(acet-elist-add-defaults) ; => ; 错误: 参数太少

; --- the six entity-list filter placeholders abort the body ---
(progn (setq after nil) (acet-elist-filter--4-match) (setq after T)) ; => Function Not Implemented.
(progn (acet-elist-filter-and-match 1) (setq after T)) ; => Function Not Implemented.
(progn (acet-elist-filter-gc-match 1 2) (setq after T)) ; => Function Not Implemented.
(progn (acet-elist-filter-match) (setq after T)) ; => Function Not Implemented.
(progn (acet-elist-filter-not-match) (setq after T)) ; => Function Not Implemented.
(progn (acet-elist-filter-or-match) (setq after T)) ; => Function Not Implemented.
after ; => nil
