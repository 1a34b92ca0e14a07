; Persisted settings: environment and configuration values and the
; registry (the runner gives each transcript its own settings folder).
(getenv "RAVN_NO_SUCH_SETTING") ; => nil
(setenv "Ravn_Test" "a=b\nc \\ d") ; => "a=b\nc \\ d"
(getenv "RAVN_TEST") ; => "a=b\nc \\ d"
(setenv "Ravn_Test" "二") ; => "二"
(getenv "ravn_test") ; => "二"
; the process environment shows through where nothing was set
(= (getenv "RAVN_FIXTURES") nil) ; => nil
(setenv "" "x") ; => nil
; a value must fit GETENV's 2048-character buffer
(setq s "") (repeat 2047 (setq s (strcat s "x")))
(= (setenv "Ravn_Long" s) s) ; => T
(strlen (getenv "Ravn_Long")) ; => 2047
(setenv "Ravn_Long" (strcat s "y")) ; => nil
(strlen (getenv "Ravn_Long")) ; => 2047
(setenv "Ravn_Test" 5) ; => ; 错误: 参数类型错误: stringp 5
(getenv) ; => ; 错误: 参数太少

(setcfg "AppData/Tools/Size" "12") ; => "12"
(getcfg "appdata/tools/size") ; => "12"
(getcfg "AppData/Tools/Other") ; => nil
(setcfg "General/Size" "12") ; => nil
(setcfg "AppData" "12") ; => nil

; registry: values are texts or integers, keys made on the way
(setq k "HKEY_CURRENT_USER\\Software\\Ravn\\Test")
(vl-registry-write k "Count" 42) ; => 42
(vl-registry-write k "Name" "名字") ; => "名字"
(vl-registry-write (strcat k "\\Sub") "default value") ; => "default value"
(vl-registry-write (strcat k "\\Sub\\Deeper") "Big" 5000000000) ; => 5000000000
(vl-registry-read (strcase k t) "COUNT") ; => 42
(vl-registry-read k "Name") ; => "名字"
(vl-registry-read (strcat k "\\Sub")) ; => "default value"
(vl-registry-read (strcat k "\\Sub\\") nil) ; => "default value"
(vl-registry-read (strcat k "\\Sub\\Deeper") "Big") ; => 5000000000
(vl-registry-read k "Missing") ; => nil
(vl-registry-read "HKEY_CURRENT_USER\\Software\\Nowhere") ; => nil
(vl-registry-descendents k) ; => ("Sub")
(vl-registry-descendents k t) ; => ("Count" "Name")
(vl-registry-descendents "HKEY_CURRENT_USER\\Software") ; => ("Ravn")
(vl-registry-descendents "HKEY_USERS") ; => nil
(vl-registry-descendents (strcat k "\\None")) ; => nil

; deleting: a value, then keys from the bottom up
(vl-registry-delete k "Count") ; => T
(vl-registry-delete k "Count") ; => nil
(vl-registry-read k "Count") ; => nil
(vl-registry-delete (strcat k "\\Sub")) ; => nil
(vl-registry-delete (strcat k "\\Sub") "") ; => T
(vl-registry-read (strcat k "\\Sub")) ; => nil
(vl-registry-delete (strcat k "\\Sub\\Deeper")) ; => T
(vl-registry-delete (strcat k "\\Sub")) ; => T
(vl-registry-descendents k) ; => nil
(vl-registry-delete "HKEY_CURRENT_USER") ; => nil

; malformed keys and values
(vl-registry-read "HKEY_NOWHERE\\x") ; => ; 错误: 注册表项根未知: HKEY_NOWHERE\x
(vl-registry-read "") ; => ; 错误: 注册表项根未知: 
(vl-registry-write "HKEY_CURRENT_USER\\\\x" "y") ; => ; 错误: 注册表项名称错误: HKEY_CURRENT_USER\\x
(vl-registry-write "HKEY_CURRENT_USER" "x" 1) ; => nil
(vl-registry-write k "x" 1.5) ; => ; 错误: 参数类型错误: stringp 1.5
(vl-registry-write k 5 1) ; => ; 错误: 参数类型错误: stringp 5
(vl-registry-read 'k) ; => ; 错误: 参数类型错误: stringp K
