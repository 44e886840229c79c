# A branch creaking as a block settles into a fire connector.
tone wave=saw at=0 len=0.35 from=210 to=170 gain=0.4 attack=0.02 decay=4 release=0.06 vibrato=23 depth=0.06
noise at=0 len=0.3 gain=0.25 attack=0.02 decay=5 release=0.05 lowpass=1400 highpass=300
