; Named layer states from LISP: argument checks, save and restore through
; the drawing, exported files and states of another drawing.

(layerstate-has "X") ; => nil
(layerstate-getnames) ; => nil
(layerstate-getlastrestored) ; => nil

; argument counts and kinds
(layerstate-save "X") ; => ; 错误: ADS 请求错误
(layerstate-save "X" 255) ; => ; 错误: ADS 请求错误
(layerstate-rename "X") ; => ; 错误: ADS 请求错误
(layerstate-has) ; => ; 错误: ADS 请求错误
(layerstate-importfromdb "X") ; => ; 错误: ADS 请求错误
(layerstate-save 'X 255 nil) ; => ; 错误: 无效的数据类型或数据溢出: X
(layerstate-save "X" 2.5 nil) ; => ; 错误: 无效的数据类型或数据溢出: 2.5
(layerstate-save "X" 255 "vp") ; => ; 错误: 无效的数据类型或数据溢出: "vp"
(layerstate-restore "X" nil "all") ; => ; 错误: 无效的数据类型或数据溢出: "all"
(layerstate-removelayers "X" '("0" 1)) ; => ; 错误: 无效的数据类型或数据溢出: 1
(layerstate-has "X" "Y") ; => ; 错误: 参数太多
; a viewport that is not a viewport is a refusal
(layerstate-save "X" 255 (tblobjname "LAYER" "0")) ; => nil
(layerstate-has "X") ; => nil

(layerstate-save "X" 255 nil) ; => T
(layerstate-has "X") ; => T
(layerstate-has "x") ; => T
(layerstate-save "" 255 nil) ; => nil
(layerstate-getlayers "X") ; => ("0")
(layerstate-getlayers "nosuch") ; => nil
(layerstate-compare "X") ; => T
(layerstate-restore "nosuch") ; => nil

; a state from a file: layer 0 red and off; restoring it changes the layer,
; and the saved state brings it back
(layerstate-import (findfile "red.las")) ; => T
(layerstate-import (findfile "red.las")) ; => nil
(layerstate-import "no-such-file.las") ; => nil
(layerstate-getnames) ; => ("X" "Red")
(layerstate-compare "Red") ; => nil
(layerstate-restore "Red") ; => T
(cdr (assoc 62 (tblsearch "LAYER" "0"))) ; => -1
(layerstate-compare "Red") ; => T
(layerstate-compare "X") ; => nil
(layerstate-getlastrestored) ; => "Red"
(layerstate-restore "X" nil 0) ; => T
(cdr (assoc 62 (tblsearch "LAYER" "0"))) ; => 7

; layer lists of a state
(layerstate-removelayers "X" '("0")) ; => T
(layerstate-getlayers "X") ; => nil
(layerstate-addlayers "X" '("nosuch")) ; => nil
(layerstate-addlayers "X" "0" 32) ; => T
(layerstate-getlayers "X") ; => ("0")

; rename, export and import under the old name, delete
(layerstate-rename "X" "Red") ; => nil
(layerstate-rename "X" "Y") ; => T
(layerstate-export "Y" "y.las") ; => T
(layerstate-export "nosuch" "n.las") ; => nil
(findfile "n.las") ; => nil
(layerstate-delete "Y") ; => T
(layerstate-delete "Y") ; => nil
(layerstate-import "y.las") ; => T
(layerstate-getnames) ; => ("Red" "Y")

; a state of another drawing file
(layerstate-delete "Red") ; => T
(layerstate-importfromdb "Red" (findfile "layerstates.dxf")) ; => T
(layerstate-importfromdb "Red" (findfile "layerstates.dxf")) ; => nil
(layerstate-importfromdb "Other" (findfile "layerstates.dxf")) ; => nil
(layerstate-importfromdb "Red" "no-such-drawing.dxf") ; => nil
(layerstate-importfromdb "Red" (findfile "red.las")) ; => nil
(layerstate-getlayers "Red") ; => ("0")
