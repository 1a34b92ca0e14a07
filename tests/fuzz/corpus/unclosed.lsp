(setq s "unclosed
