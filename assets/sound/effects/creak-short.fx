# A shorter creak: the triangle marker moved along the gap.
tone wave=saw at=0 len=0.2 from=180 to=230 gain=0.4 attack=0.015 decay=6 release=0.04 vibrato=27 depth=0.05
noise at=0 len=0.18 gain=0.2 attack=0.01 decay=8 release=0.04 lowpass=1500 highpass=300
