; Reactors with several drawings: a reactor fires only while its drawing is
; current unless it is set to all documents; a closed drawing's reactors go
; with it.

(vl-load-com)
(setq log nil)
(defun note (r a) (setq log (cons (list (vlr-current-reaction-name) (vlr-data r) (vl-filename-base (car a))) log)) (princ))
(setq mine (vlr-docmanager-reactor "mine" '((:vlr-documentCreated . note) (:vlr-documentBecameCurrent . note))))
(setq all (vlr-set-notification (vlr-docmanager-reactor "all" '((:vlr-documentBecameCurrent . note) (:vlr-documentToBeDestroyed . note))) 'all-documents))
;; command: NEW
;; command: SAVEAS other.dxf
(progn (vl-load-com) (setq here (vlr-lisp-reactor "other" nil)) (vlr-reactors)) ; => ((:VLR-LISP-REACTOR #<VLR-Lisp-Reactor>))
;; command: DOCSWITCH 1
;; command: DOCSWITCH other.dxf
;; command: CLOSE
; While the other drawing was current only the all-documents reactor heard
; it become current; both heard this one become current again.
(reverse log) ; => ((:VLR-DOCUMENTCREATED "mine" "Drawing2") (:VLR-DOCUMENTBECAMECURRENT "all" "Drawing2") (:VLR-DOCUMENTBECAMECURRENT "mine" "Drawing1") (:VLR-DOCUMENTBECAMECURRENT "all" "Drawing1") (:VLR-DOCUMENTBECAMECURRENT "all" "other") (:VLR-DOCUMENTTOBEDESTROYED "all" "other") (:VLR-DOCUMENTBECAMECURRENT "mine" "Drawing1") (:VLR-DOCUMENTBECAMECURRENT "all" "Drawing1"))
(vlr-reactors) ; => ((:VLR-DOCMANAGER-REACTOR #<VLR-DocManager-Reactor> #<VLR-DocManager-Reactor>))

; A persistent reactor changed while another drawing is current is written
; to its own drawing once that drawing is current again.
(defun keep (r a) (if (wcmatch (car a) "Drawing3*") (vlr-data-set r (car a))) (princ))
(setq p (vlr-pers (vlr-set-notification (vlr-docmanager-reactor "before" '((:vlr-documentBecameCurrent . keep))) 'all-documents)))
;; command: NEW
;; command: DOCSWITCH 1
(vlr-data p) ; => "Drawing3.dwg"
;; command: SAVEAS pers.dxf
;; command: OPEN pers.dxf
(mapcar 'vlr-data (vlr-pers-list)) ; => ("Drawing3.dwg")
