# A friendly buzzer: the lock screen's time is up.
channels 2
tone wave=square at=0 len=0.25 from=440 to=440 gain=0.35 attack=0.005 release=0.04
tone wave=square at=0.3 len=0.25 from=440 to=440 gain=0.35 attack=0.005 release=0.04
tone wave=square at=0.6 len=0.5 from=330 to=330 gain=0.35 attack=0.005 decay=1.5 release=0.08
