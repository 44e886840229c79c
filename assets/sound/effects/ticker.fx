# A short run of ticks ending low: no points this time.
tone wave=square at=0 len=0.02 from=1800 to=1800 gain=0.3 attack=0.001 release=0.01
tone wave=square at=0.07 len=0.02 from=1700 to=1700 gain=0.3 attack=0.001 release=0.01
tone wave=square at=0.14 len=0.02 from=1600 to=1600 gain=0.3 attack=0.001 release=0.01
tone wave=triangle at=0.24 len=0.3 from=330 to=220 gain=0.6 attack=0.005 decay=5 release=0.08
