# A short bright tap for every button.
tone wave=triangle at=0 len=0.04 from=1400 to=900 gain=0.6 attack=0.001 decay=30 release=0.02
tone wave=sine at=0 len=0.03 from=2800 to=2000 gain=0.2 attack=0.001 decay=50 release=0.01
