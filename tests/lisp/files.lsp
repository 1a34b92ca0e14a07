;; File built-ins. Every file is written by the transcript itself in its own
;; temporary folder, except the read-only fixture binary.bin (found through
;; the support path), which holds a NUL byte, bytes that are not UTF-8, a
;; CR LF line end and a Ctrl-Z: 41 00 42 0D 0A C8 FF 0A 1A 00 65 6E 64.

;; Helpers: write bytes to a file; read a file back byte by byte.
(defun mk (name codes / f)
  (setq f (open name "w"))
  (foreach c codes (write-char c f))
  (close f)
  name)
(defun chars (name / f c r)
  (setq f (open name "r"))
  (while (setq c (read-char f)) (setq r (cons c r)))
  (close f)
  (reverse r))
(defun lines (name / f l r)
  (setq f (open name "r"))
  (while (setq l (read-line f)) (setq r (cons l r)))
  (close f)
  (reverse r))

;; --- OPEN and CLOSE ---
(open "x.txt" "q") ; => ; 错误: 未知的开放模式: "q"
(open "x.txt" "") ; => ; 错误: 未知的开放模式: ""
(open "missing/dir/x.txt" "r") ; => nil
(open "absent.txt" "r") ; => nil
(open 5 "r") ; => ; 错误: 参数类型错误: stringp 5
(open "x.txt" 'r) ; => ; 错误: 参数类型错误: stringp R
(open "x.txt") ; => ; 错误: 参数太少
(setq f (open "w.txt" "W")) ; => #<file "w.txt">
(setq g f)
(close f) ; => nil
g ; => #<file internal>
(close g) ; => nil
(close 5) ; => ; 错误: 参数类型错误: streamp 5
(close nil) ; => ; 错误: 参数类型错误: streamp nil

;; --- READ-LINE: CR LF and LF give the same lines; a last line without an end ---
(lines (mk "crlf.txt" '(97 98 13 10 13 10 99 100 13 10 108 97 115 116))) ; => ("ab" "" "cd" "last")
(lines (mk "lf.txt" '(97 98 10 10 99 100 10 108 97 115 116))) ; => ("ab" "" "cd" "last")
(lines (mk "end.txt" '(97 10))) ; => ("a")
(lines (mk "empty.txt" nil)) ; => nil
(setq f (open "lf.txt" "r"))
(repeat 4 (read-line f))
(read-line f) ; => nil
(read-line f) ; => nil
(close f)

;; A line far longer than the first buffer comes back whole: copied out
;; again it gives 3000 bytes and its line feed.
(setq f (open "long.txt" "w"))
(repeat 3000 (write-char 120 f))
(write-line "" f)
(write-line "tail" f)
(close f)
(setq f (open "long.txt" "r") long (read-line f))
(read-line f) ; => "tail"
(close f)
(setq o (open "long-copy.txt" "w"))
(write-line long o)
(close o)
(vl-file-size "long-copy.txt") ; => 3001

;; --- READ-CHAR: each of CR, LF, CR LF, LF CR is one 10 ---
(chars (mk "c1.txt" '(65 13 10 66))) ; => (65 10 66)
(chars (mk "c2.txt" '(65 10 10 66))) ; => (65 10 10 66)
(chars (mk "c3.txt" '(65 10 13 66))) ; => (65 10 66)
(chars (mk "c4.txt" '(65 13 13 66))) ; => (65 10 10 66)
(chars (mk "c5.txt" '(13))) ; => (10)
(chars (mk "c6.txt" '(200 255 1 127))) ; => (200 255 1 127)
;; Ctrl-Z ends the text for READ-CHAR, for good.
(setq f (open (mk "z.txt" '(65 26 66 10 67)) "r"))
(read-char f) ; => 65
(read-char f) ; => nil
(read-char f) ; => nil
(read-line f) ; => nil
(close f)

;; --- Binary bytes: NUL, bytes that are not UTF-8 ---
(setq bin (findfile "binary.bin"))
(vl-filename-base bin) ; => "binary"
(chars bin) ; => (65 0 66 10 200 255 10)
(setq f (open bin "r"))
(read-line f) ; => "A"
(setq raw (read-line f))
(read-line f) ; => "\032"
(read-line f) ; => nil
(close f)
;; The undecodable bytes survive the round trip.
(setq o (open "raw.txt" "w"))
(write-line raw o)
(close o)
(chars "raw.txt") ; => (200 255 10)

;; --- Read errors ---
(read-line 5) ; => ; 错误: 参数类型错误: FILE 5
(read-char 5) ; => ; 错误: 参数类型错误: 5
(read-char "x" "y") ; => ; 错误: 参数太多
(setq w (open "w.txt" "w"))
(read-line w) ; => ; 错误: 参数类型错误: FILE #<file "w.txt">
(read-char w) ; => ; 错误: 参数类型错误: FILE #<file "w.txt">
(close w)
(read-line w) ; => ; 错误: 字符流已关闭: #<file internal>
(read-char w) ; => ; 错误: 字符流已关闭: #<FILE internal>

;; --- Writing ---
(setq w (open "out.txt" "w"))
(write-line "one\r\ntwo" w) ; => "one\r\ntwo"
(write-char 0 w) ; => 0
(write-char 321 w) ; => 321
(close w)
(chars "out.txt") ; => (111 110 101 10 116 119 111 10 65)
(setq w (open "out.txt" "a"))
(write-line "more" w) ; => "more"
(close w)
(lines "out.txt") ; => ("one" "two" "Amore")
(write-line "hi") ; => hi
; .. "hi"
(write-line "a" nil) ; => ; 错误: 字符流已关闭: #<FILE internal>
(write-line "a" 5) ; => ; 错误: 参数类型错误: output-streamp: 5
(write-line 5) ; => ; 错误: 参数类型错误: stringp 5
(write-line "a" w) ; => ; 错误: 字符流已关闭: #<FILE internal>
(setq r (open "out.txt" "r"))
(write-line "a" r) ; => ; 错误: 参数类型错误: output-streamp: #<file "out.txt">
(write-char 65 r) ; => ; 错误: 参数类型错误: output-streamp: #<file "out.txt">
(close r)
(write-char 0 nil) ; => 0
(write-char 65 nil) ; => ; 错误: 字符流已关闭: #<FILE internal>
(write-char 65 5) ; => ; 错误: 参数类型错误: output-streamp: 5
(write-char 65 w) ; => ; 错误: 字符流已关闭: #<FILE internal>
(write-char "a") ; => ; 错误: 参数类型错误: fixnump: "a"

;; --- Command-line input ---
;; stdin: typed with  blanks
(read-line) ; => "typed with  blanks"
;; stdin: xyz
(read-char) ; => 120
;; stdin:
(read-char) ; => 10

;; --- FINDFILE ---
(findfile "no-such-file.txt") ; => nil
(findfile 5) ; => ; 错误: 参数类型错误: stringp 5
(close (open "RAVN.EXE" "w"))
(vl-filename-base (findfile "acad.exe")) ; => "RAVN"
(vl-filename-extension (findfile "Acad.Exe")) ; => ".EXE"

;; --- Sizes, copies, deletion, renaming, folders ---
(mk "seven.txt" '(49 50 51 52 53 54 55))
(vl-file-size "seven.txt") ; => 7
(vl-file-size "binary.bin") ; => 13
(vl-file-size "nope.txt") ; => nil
(vl-mkdir "sub") ; => T
(vl-mkdir "sub") ; => nil
(vl-file-size "sub") ; => nil
(open "sub" "r") ; => nil
(vl-file-directory-p "sub") ; => T
(vl-file-directory-p "seven.txt") ; => nil
(vl-file-directory-p "nope") ; => nil
(vl-file-copy "seven.txt" "sub/copy.txt") ; => 7
(vl-file-copy "seven.txt" "sub\\copy.txt") ; => nil
(vl-file-copy "seven.txt" "sub/copy.txt" T) ; => 7
(vl-file-size "sub/copy.txt") ; => 14
(vl-file-copy "nope.txt" "x.txt") ; => nil
(vl-file-copy "sub" "x.txt") ; => nil
(vl-file-copy "seven.txt" "seven.txt" T) ; => nil
(vl-file-copy "seven.txt" "missing/dir/x.txt") ; => nil
(vl-file-copy "seven.txt" 5) ; => ; 错误: 参数类型错误: stringp 5
(vl-file-rename "sub/copy.txt" "moved.txt") ; => T
(vl-file-rename "moved.txt" "seven.txt") ; => nil
(vl-file-size "moved.txt") ; => 14
(vl-file-rename "nope.txt" "other.txt") ; => nil
(vl-file-delete "moved.txt") ; => T
(vl-file-delete "moved.txt") ; => nil
(vl-file-delete 'moved) ; => ; 错误: 参数类型错误: stringp MOVED
; it deletes files only: a directory stays, even an empty one
(vl-mkdir "empty") ; => T
(vl-file-delete "empty") ; => nil
(vl-file-directory-p "empty") ; => T

;; --- VL-FILE-SYSTIME: year month weekday day hour minute second ---
(setq st (vl-file-systime "seven.txt"))
(length st) ; => 7
(list (> (car st) 2000) (<= 1 (cadr st) 12) (<= 0 (caddr st) 6) (<= 1 (cadddr st) 31)) ; => (T T T T)
(vl-file-systime "nope.txt") ; => nil
(vl-file-systime "sub") ; => nil

;; --- File names ---
(vl-filename-base "c:/acad/support/acad.lsp") ; => "acad"
(vl-filename-base "/home/u/archive.tar.gz") ; => "archive.tar"
(vl-filename-base "folder/") ; => ""
(vl-filename-base ".profile") ; => ".profile"
(vl-filename-directory "c:/acad/support/acad.lsp") ; => "c:/acad/support"
(vl-filename-directory "c:\\acad\\acad.lsp") ; => "c:\\acad"
(vl-filename-directory "acad.lsp") ; => ""
(vl-filename-extension "archive.tar.gz") ; => ".gz"
(vl-filename-extension ".profile") ; => nil
(vl-filename-extension "noext") ; => nil
(vl-filename-extension "dir.d/noext") ; => nil
(vl-filename-extension 5) ; => ; 错误: 参数类型错误: stringp 5
(fnsplitl "  /usr/lib/x.so") ; => ("/usr/lib/" "x" ".so")
(fnsplitl "name") ; => ("" "name" "")
(fnsplitl "") ; => nil

;; --- VL-FILENAME-MKTEMP ---
(setq t1 (vl-filename-mktemp) t2 (vl-filename-mktemp))
(equal t1 t2) ; => nil
(list (findfile t1) (findfile t2)) ; => (nil nil)
(setq n (vl-filename-mktemp "keep.txt" "."))
(list (vl-filename-directory n) (vl-filename-extension n) (findfile n)) ; => ("." ".txt" nil)
(close (open n "w"))
(equal n (vl-filename-mktemp "keep.txt" ".")) ; => nil
(vl-filename-extension (vl-filename-mktemp "keep.txt" "." ".dwg")) ; => ".dwg"
(vl-filename-directory (vl-filename-mktemp "sub/p")) ; => "sub"
(vl-filename-directory (vl-filename-mktemp 'sym "sub")) ; => "sub"
(vl-filename-mktemp 5) ; => ; 错误: 参数类型错误: stringp 5

;; --- VL-DIRECTORY-FILES: -1 directories, 1 files, nil both ---
(vl-mkdir "lst")
(vl-mkdir "lst/Sub")
(foreach n '("lst/A.TXT" "lst/b.txt" "lst/c.lsp") (close (open n "w")))
(vl-directory-files "lst") ; => ("." ".." "A.TXT" "Sub" "b.txt" "c.lsp")
(vl-directory-files "lst" "*.txt") ; => ("A.TXT" "b.txt")
(vl-directory-files "lst" "*.*" 1) ; => ("A.TXT" "b.txt" "c.lsp")
(vl-directory-files "lst" nil -1) ; => ("." ".." "Sub")
(vl-directory-files "lst" "s*" -1) ; => ("Sub")
(vl-directory-files "lst\\" "?.LSP" 0) ; => ("c.lsp")
(vl-directory-files "lst" "[ab].*" 1) ; => ("A.TXT" "b.txt")
(vl-directory-files "lst" "z*") ; => nil
(vl-directory-files "no-such-dir") ; => nil
(vl-directory-files 5) ; => ; 错误: 参数类型错误: stringp 5
(vl-directory-files "lst" nil "x") ; => ; 错误: 参数类型错误: fixnump: "x"

; only regular files are copied: a device has no end to copy up to
(vl-file-copy "/dev/zero" "zero-copy") ; => nil
(vl-file-copy "/dev/zero" "zero-append" T) ; => nil
(findfile "zero-copy") ; => nil
