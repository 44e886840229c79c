# Two blades closing with a low knock: blocks joined.
noise at=0 len=0.03 gain=0.7 attack=0.001 decay=60 release=0.01 highpass=2500
noise at=0.06 len=0.04 gain=0.8 attack=0.001 decay=50 release=0.02 highpass=2000
tone wave=sine at=0.06 len=0.12 from=160 to=90 gain=0.6 attack=0.002 decay=25 release=0.03
