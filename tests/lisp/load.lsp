;; LOAD, AUTOLOAD and the small loading built-ins. The files are the
;; fixtures under fixtures/load/, found through the support path.

;; --- The search order: bundle, compiled module, source, the name as written ---
;; ord.lsp and ord.fas: the compiled module wins
(load "load/ord") ; => "ord.fas"
;; all3.vlx, all3.fas and all3.lsp: the bundle wins
(load "load/all3") ; => "all3.vlx"
;; an explicit extension names that file
(load "load/ord.lsp") ; => "ord.lsp"
(load "load/all3.lsp") ; => "all3.lsp"
;; extensions are compared without regard to case; the base name is not
(load "load/up") ; => "up.LSP"
(load "load/mix") ; => "mix.Lsp"
(load "load/up.lsp") ; => "up.LSP"
(load "load/UP") ; => ; 错误: LOAD 失败: load/UP
;; a folder named folder.lsp is passed over for the file "folder"
(load "load/folder") ; => "folder"
(load "load/folder.lsp") ; => ; 错误: LOAD 失败: load/folder.lsp

;; --- The value of a load ---
(load "load/lastform") ; => 3
lastform-first ; => 1
(load "load/empty") ; => nil
;; a file loaded from a folder finds the files beside it first
(load "load/sub/outer") ; => ("inner" "inner")
(findfile "inner.lsp") ; => nil

;; --- Failures and the on-failure value ---
(load "load/missing") ; => ; 错误: LOAD 失败: load/missing
(load "load/missing" 7) ; => 7
(load "load/missing" (+ 1 2) "third") ; => 3
(load "load/missing" nil) ; => nil
;; an error in the file's forms: the forms before it have run
(load "load/failing") ; => ; 错误: 参数类型错误: consp 5
; .. ; 位置: $FIXTURES/load/failing.lsp 第 3 行
before-error ; => "ran"
after-error ; => nil
(setq before-error nil)
(load "load/failing" 'failed) ; => FAILED
before-error ; => "ran"
;; a file with unbalanced parentheses: what was read runs, then the load
;; fails with the reader's error (the rest of the file was not read)
(load "load/stray") ; => ; 错误: unexpected')'
; .. ; 位置: $FIXTURES/load/stray.lsp 第 2 行
stray-first ; => "ran"
(stray-after) ; => ; 错误: no function definition: STRAY-AFTER
(load "load/stray" 'partial) ; => PARTIAL
; a list left open reads to the end of the file: the same reader error
(load "load/unclosed") ; => ; 错误: unexpected')'
; .. ; 位置: $FIXTURES/load/unclosed.lsp 第 3 行
unclosed-first ; => "ran"
(unclosed-before) ; => 1
(load "load/unclosed" 'partial) ; => PARTIAL
;; a file that cannot be read as text evaluates nothing
(load "load/badquote") ; => ; 错误: mismatched quotation marks
unread ; => nil
;; a file that loads itself ends in the stack error
(setq self-depth 0)
(load "load/self") ; => ; 错误: 堆栈溢出: 递归或嵌套太深
; .. ; 位置: $FIXTURES/load/self.lsp 第 2 行
(> self-depth 100) ; => T
(load 5) ; => ; 错误: 参数类型错误: stringp 5
(load) ; => ; 错误: 参数太少
(load "load/ord.lsp" 1 2 3) ; => ; 错误: 参数太多

;; --- Protected source files (made with `ravn protect`) ---
(load "load/protected") ; => ("受保护" 144)
prot-first ; => "ran"
(prot-square 5) ; => 25
;; damaged files fail whole: nothing of them is evaluated
(setq prot-first nil)
(load "load/prot-truncated") ; => ; 错误: 受保护的 LISP 文件不完整: prot-truncated.lsp
(load "load/prot-tampered") ; => ; 错误: 受保护的 LISP 文件校验失败 (文件已损坏或密钥不符): prot-tampered.lsp
(load "load/prot-huge") ; => ; 错误: 受保护的 LISP 文件过大: prot-huge.lsp
(load "load/prot-sigonly") ; => ; 错误: 受保护的 LISP 文件不完整: prot-sigonly.lsp
(load "load/prot-tampered" 'bad) ; => BAD
prot-first ; => nil

;; --- AUTOLOAD and AUTOARXLOAD: argument checks (running the commands is
;; covered by the unit tests, which can run commands) ---
(autoload "load/lastform" '("lastcmd")) ; => nil
(autoload "load/lastform" nil) ; => nil
(autoload "load/lastform" "lastcmd") ; => ; 错误: 参数类型错误: listp "lastcmd"
(autoload "load/lastform" '("a" 1)) ; => ; 错误: 参数类型错误: stringp 1
(autoload "load/lastform" '("a" . "b")) ; => ; 错误: 参数类型错误: 列表错误: ("a" . "b")
(autoload 'lastform '("a")) ; => ; 错误: 参数类型错误: stringp LASTFORM
(autoload "load/lastform") ; => ; 错误: 参数太少
(autoload "load/lastform" '("a") 3) ; => ; 错误: 参数太多
(autoarxload "libnothere.so" '("arxcmd")) ; => nil
(autoarxload "libnothere.so" "arxcmd") ; => ; 错误: 参数类型错误: listp "arxcmd"

;; --- STARTAPP: the program runs on its own; nil when it cannot start ---
(startapp "true") ; => T
(startapp "true" "a b  c") ; => T
(startapp "ravn-no-such-program") ; => nil
(startapp 'true) ; => ; 错误: 参数类型错误: stringp TRUE
(startapp "true" 5) ; => ; 错误: 参数类型错误: stringp 5
(startapp) ; => ; 错误: 参数太少

;; --- INITDIA and G::STARTUP ---
(initdia) ; => nil
(initdia 0) ; => nil
(initdia nil) ; => nil
(g::startup) ; =>
(g::startup 1) ; => ; 错误: 参数太多

; a file without an end (a device) is refused once it passes the content
; limit, instead of exhausting the host's memory
(load "/dev/zero") ; => ; 错误: LOAD 失败: 文件太大: /dev/zero
(load "/dev/zero" 'fallback) ; => FALLBACK
