# An electric crack and buzz: a wrong block sent back by lightning.
noise at=0 len=0.06 gain=0.9 attack=0.001 decay=30 release=0.02 highpass=1500
tone wave=saw at=0 len=0.5 from=110 to=60 gain=0.4 attack=0.002 decay=6 release=0.08 vibrato=31 depth=0.4
noise at=0.05 len=0.4 gain=0.3 attack=0.01 decay=7 release=0.08 lowpass=3000 highpass=600
