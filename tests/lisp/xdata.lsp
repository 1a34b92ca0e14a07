; Extended data: applications registered with REGAPP, data attached with
; ENTMAKE and ENTMOD (always last in the chain), read back by application
; name or "*", the room left and the size of a section.
(regapp "ravn-test") ; => "ravn-test"
(regapp "RAVN-TEST") ; => nil
(regapp "bad name*") ; => nil
(regapp 5) ; => ; 错误: 参数类型错误: stringp 5
(regapp "OTHER")

; the -3 element placed first still ends the data
(car (entmake '((0 . "POINT") (-3 ("RAVN-TEST" (1000 . "标签") (1040 . 2.5) (1070 . 7) (1071 . 100000) (1010 1 2 3)))
                (10 1 1 0)))) ; => (0 . "POINT")
(setq e (entlast))
(assoc -3 (entget e)) ; => nil
(assoc -3 (entget e '("RAVN-TEST"))) ; => (-3 ("RAVN-TEST" (1000 . "标签") (1040 . 2.5) (1070 . 7) (1071 . 100000) (1010 1.0 2.0 3.0)))
(assoc -3 (entget e '("OTHER"))) ; => nil
(assoc -3 (entget e '("*"))) ; => (-3 ("RAVN-TEST" (1000 . "标签") (1040 . 2.5) (1070 . 7) (1071 . 100000) (1010 1.0 2.0 3.0)))
; ENTMOD replaces the data of the applications it names, the others stay
(last (entmod (append (entget e) '((-3 ("OTHER" (1000 . "b"))))))) ; => (-3 ("OTHER" (1000 . "b")))
(mapcar 'car (cdr (assoc -3 (entget e '("*"))))) ; => ("RAVN-TEST" "OTHER")
; data of an application nobody registered is refused
(entmod (append (entget e) '((-3 ("NOBODY" (1000 . "c")))))) ; => nil

; binary chunks are kept but never shown
(regapp "BIN")
(entmake '((0 . "POINT") (10 0 0 0) (-3 ("BIN" (1000 . "x") (1004 . "0A0B")))))
(assoc -3 (entget (entlast) '("BIN"))) ; => (-3 ("BIN" (1000 . "x")))

; room left and section sizes
(xdroom e) ; => 16316
(xdroom 5) ; => ; 错误: 参数类型错误: lentityp 5
(xdsize '(-3 ("RAVN-TEST" (1000 . "abc")))) ; => 16
(xdsize '(-3 ("RAVN-TEST" (1000 . "abc") (1070 . 1)))) ; => 19
(xdsize '(1000 . "abc")) ; => ; 错误: 外部数据表不正确: (1000 . "abc")
(xdsize '(-3 (5))) ; => ; 错误: DXF 组不正确: (5)
(xdsize 5) ; => ; 错误: DXF 组不正确: 5

; a lightweight polyline's vertices have two coordinates, other points three
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 2) (70 . 0) (10 0 0) (10 3 4)))
(vl-remove-if-not '(lambda (g) (= (car g) 10)) (entget (entlast))) ; => ((10 0.0 0.0) (10 3.0 4.0))
(assoc 10 (entget e)) ; => (10 1.0 1.0 0.0)

; a soft reference (groups 320..329) may name its object by handle; an
; unknown handle is a bad group, other reference groups want an entity name
(setq x (entmakex (list '(0 . "XRECORD") '(100 . "AcDbXrecord") (cons 320 (cdr (assoc 5 (entget e)))))))
(equal (cdr (assoc 320 (entget x))) e) ; => T
(entmakex '((0 . "XRECORD") (100 . "AcDbXrecord") (320 . "FFFFFF"))) ; => ; 错误: DXF 组不正确: (320 . "FFFFFF")
(entmakex '((0 . "XRECORD") (100 . "AcDbXrecord") (340 . "22"))) ; => ; 错误: DXF 组不正确: (340 . "22")
