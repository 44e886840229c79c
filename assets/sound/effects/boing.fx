# A springy bounce: a block thrown back where it came from.
tone wave=sine at=0 len=0.45 from=180 to=520 gain=0.6 attack=0.003 decay=4 release=0.05 vibrato=14 depth=0.12
tone wave=triangle at=0 len=0.3 from=360 to=1040 gain=0.2 attack=0.003 decay=6 release=0.05 vibrato=14 depth=0.12
