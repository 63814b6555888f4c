// vprun: --listen
