; A program in the object-model style: iterates the layers collection and
; changes their properties, adds entities to model space, reads curve
; lengths and points along a polyline, and stores data with
; vlax-ldata-put. tests/dxf/check_objects_program.py runs it and reads the
; saved drawing.
(vl-load-com)
(setq acad (vlax-get-acad-object)
      doc (vla-get-activedocument acad)
      ms (vla-get-modelspace doc)
      layers (vla-get-layers doc))
(vla-startundomark doc)
(foreach entry '(("Walls" 1) ("Doors" 3) ("Notes" 5))
  (vla-put-color (vla-add layers (car entry)) (cadr entry)))
; Every layer but 0: doors locked, notes off, walls not plotted.
(vlax-for lay layers
  (cond ((= (vla-get-name lay) "Doors") (vla-put-lock lay :vlax-true))
        ((= (vla-get-name lay) "Notes") (vla-put-layeron lay :vlax-false))
        ((= (vla-get-name lay) "Walls") (vla-put-plottable lay :vlax-false))))
(vla-put-activelayer doc (vla-item layers "Walls"))
; A room outline with a rounded corner: (0,0) (10,0) then a quarter turn
; of radius 2 to (12,2), up to (12,8), back to (0,8), closed.
(setq pts (vlax-make-safearray vlax-vbDouble '(0 . 9)))
(vlax-safearray-fill pts '(0 0 10 0 12 2 12 8 0 8))
(setq room (vla-addlightweightpolyline ms (vlax-make-variant pts)))
(vla-put-closed room :vlax-true)
(vla-setbulge room 1 (/ (sin (/ pi 8)) (cos (/ pi 8))))
(setq door (vla-addline ms (vlax-3d-point 4 0) (vlax-3d-point 4 -1)))
(vla-put-layer door "Doors")
(setq lamp (vla-addcircle ms (vlax-3d-point 6 4) 0.5))
(setq label (vla-addtext ms "Room 1" (vlax-3d-point 1 1) 0.5))
(vla-put-layer label "Notes")
(vla-endundomark doc)
; Curve measures along the outline.
(princ (strcat "\nLENGTH " (rtos (vlax-curve-getdistatparam room (vlax-curve-getendparam room)) 2 8)))
(princ (strcat "\nAREA " (rtos (vla-get-area room) 2 8)))
(foreach d '(5.0 11.0 20.0)
  (setq p (vlax-curve-getpointatdist room d))
  (princ (strcat "\nPOINT " (rtos d 2 1) " " (rtos (car p) 2 8) " " (rtos (cadr p) 2 8))))
(princ (strcat "\nLAMP " (rtos (vla-get-circumference lamp) 2 8)))
; Data kept with the drawing.
(vlax-ldata-put "ROOMS" "room1" (list "Room 1" (vla-get-area room) (vla-get-handle room)))
(vlax-ldata-put room "use" "office")
(princ "\nDONE")
(princ)
