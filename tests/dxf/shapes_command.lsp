;; A typical interactive command: it asks for two corners, a keyword and a
;; count, draws on a new layer with COMMAND, selects what it drew with a
;; filter, changes the selection, and wraps all of it in one undo group.
(defun c:shapes (/ p1 p2 kind n ss i)
  (command "_.UNDO" "_BEGIN")
  (setq p1 (getpoint "\nFirst corner: "))
  (setq p2 (getcorner p1 "\nOpposite corner: "))
  (initget 1 "Box Circle")
  (setq kind (getkword "\nShape [Box/Circle]: "))
  (initget 7)
  (setq n (getint "\nHow many: "))
  (command "_.-LAYER" "_M" "SHAPES" "_C" "3" "" "")
  (setq i 0)
  (repeat n
    (if (= kind "Box")
      (command "_.RECTANG" (list (+ (car p1) (* i 20)) (cadr p1)) (list (+ (car p2) (* i 20)) (cadr p2)))
      (command "_.CIRCLE" (list (+ (car p1) (* i 20)) (cadr p1)) 5))
    (setq i (1+ i)))
  (command "_.LINE" p1 p2 "")
  (setq ss (ssget "X" '((8 . "SHAPES") (-4 . "<OR") (0 . "LWPOLYLINE") (0 . "CIRCLE") (-4 . "OR>"))))
  (command "_.CHPROP" ss "" "_C" "1" "")
  (command "_.UNDO" "_END")
  (princ (strcat "\n" (itoa (sslength ss)) " shapes"))
  (princ))
