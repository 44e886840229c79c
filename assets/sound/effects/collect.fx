# Two rising notes: a flying bat lands.
tone wave=triangle at=0 len=0.08 from=784 to=784 gain=0.5 attack=0.002 decay=12 release=0.05
tone wave=triangle at=0.08 len=0.2 from=1175 to=1175 gain=0.5 attack=0.002 decay=8 release=0.08
