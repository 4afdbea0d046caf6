#!/usr/bin/env python3
"""Topology search for the clean channel's tone and volume network (an engineering tool, not run by the
build; needs numpy, which scripts/setup-debian.sh installs for the system python3).

Known: source impedance Rs into node IN, the 33.946 nF input capacitor IN-P (the only capacitance at
IN), the treble branch (upper leg 220k(1-t) in series with 219.714 pF, one end at the treble wiper
OUT), the treble lower leg OUT-B (220k t), 690k in all from B to ground, the mid branch (R_mid in
series with 19.1398 nF), the presence branch (R_pres in series with 2.2 nF), the volume pot
OUT-VW-ground with 1M across its lower leg, and the next stage's input at VW. Unknown: where P joins
(its own node, the wiper, the pot's bottom or the junction X of a split 690k), where the treble
branch's capacitor end goes, the ends of both knob branches, whether the 690k is split (470k + 220k
either way round) and where a sixth capacitor sits.

For every junction set the sixth capacitor's value is solved from the fixed numerator zero at
s0 = -1/4.7e-5 (H(s0) = 0 at the first reference setting, sign changes on a 1 pF..100 uF grid, then
bisection); the set is then scored by its largest deviation from the 35 reference magnitudes (5
knob/Rs rows x 6 frequencies + the high-frequency limit) and checked for the zero at every row.

Result of the full run (54 398 junction sets, 34 734 capacitor values with a zero, about 6 minutes):
no set meets the table; the closest with the zero at every setting misses it by 18.38 dB: input at
the junction of 470k (upper, bridged by 100 pF) + 220k, the treble capacitor from the pot's bottom,
both knob branches from the volume wiper to ground. The model uses that set (uberschall_networks.py,
CLEAN_TOPOLOGY). A first-order check of the stated a[1] decomposition (open-circuit time constants
against the 690k split into up to three standard resistors) found no exact placement either, so the
real junctions need a node this search does not model.

Run: /usr/bin/python3 uberschall_clean_tonestack_search.py
"""
import itertools
import math
import struct
import time

import numpy as np

f32=lambda x: struct.unpack("f", struct.pack("f", x))[0]
TAPER=lambda v: v/(5.5-4.5*v)
CLAMP=lambda x: min(max(x,0.005),0.995)
REF=[((0.5,0.5,0.5,0.5),0.0,[-29.55,-30.19,-38.39,-42.05,-38.74,-35.15,-63.60]),
((0.5,0.5,0.5,0.5),38e3,[-30.12,-31.85,-40.83,-44.65,-41.72,-38.59,-67.15]),
((1,1,1,1),0.0,[-17.32,-18.86,-26.82,-23.33,-14.39,-7.08,-8.88]),
((0,0,0,1),0.0,[-15.47,-15.36,-23.49,-30.61,-37.50,-43.39,-52.66]),
((0.5,1,0,0.5),38e3,[-31.06,-33.40,-46.69,-46.19,-42.00,-34.34,-58.15])]
FREQS=[20,100,400,1000,3000,10000,1e13]
ZERO=-1/4.7e-5
def elements(knobs, rs, topo):
    mid,treble,pres,vol=knobs
    rmid=25e3*CLAMP(f32(mid)); t=CLAMP(f32(TAPER(f32(treble)))); rpres=22e3+220e3*CLAMP(f32(TAPER(f32(pres)))); u=CLAMP(f32(TAPER(f32(vol))))
    P,tEnd,mp,pp,c6p,ra=topo
    e=[("R","src","IN",rs if rs>0 else 1e-6),("C","IN",P,33.946e-9),("R","OUT","TT",220e3*(1-t)),("C","TT",tEnd,219.714e-12),("R","OUT","B",220e3*t)]
    if ra>0: e+=[("R","B","X",ra),("R","X","0",690e3-ra)]
    else: e+=[("R","B","0",690e3)]
    e+=[("R",mp[0],"MM",rmid),("C","MM",mp[1],19.1398e-9),("R",pp[0],"PM",rpres),("C","PM",pp[1],2.2e-9)]
    e+=[("R","OUT","VW",1e6*(1-u)),("R","VW","0",1e6*u),("R","VW","0",1e6),("R","VW","0",1.47693e6),("R","VW","LD",3.4965e3),("C","LD","0",53.887e-12)]
    return e
def build(elist, c6p, nodes):
    idx={n:i for i,n in enumerate(nodes)}; n=len(nodes)
    G=np.zeros((n,n)); C=np.zeros((n,n)); bG=np.zeros(n); bC=np.zeros(n)
    def stamp(M,b,a,c,y):
        for p,q in ((a,c),(c,a)):
            if p in idx:
                i=idx[p]; M[i,i]+=y
                if q=="src": b[i]+=y
                elif q in idx: M[i,idx[q]]-=y
    for k,a,c,v in elist:
        if k=="R": stamp(G,bG,a,c,1/v)
        else: stamp(C,bC,a,c,v)
    C6=np.zeros((n,n)); stamp(C6,np.zeros(n),c6p[0],c6p[1],1.0)
    return G,C,C6,bG,bC,idx["VW"]
def H(G,C,C6,bG,bC,out,s,c6):
    # s: (m,), c6: (m,) -> (m,)
    s=np.asarray(s,dtype=complex); c6=np.asarray(c6,dtype=float)
    M=G[None]+s[:,None,None]*(C[None]+c6[:,None,None]*C6[None])
    b=bG[None]+s[:,None]*bC[None]
    return np.linalg.solve(M,b[...,None])[:,out,0]
def nodes_of(elist, c6p):
    names=[]
    for _,a,c,_ in elist:
        for x in (a,c):
            if x not in ("0","src") and x not in names: names.append(x)
    for x in c6p:
        if x not in ("0","src") and x not in names: names.append(x)
    return names
def evaluate(topo):
    try:
        return evaluate_(topo)
    except (np.linalg.LinAlgError, ValueError, ZeroDivisionError):
        return []
def evaluate_(topo):
    c6p=topo[4]
    # C6 from the fixed zero at the first reference setting
    e0=elements(REF[0][0],0.0,topo); nodes=nodes_of(e0,c6p)
    try:
        G,C,C6,bG,bC,out=build(e0,c6p,nodes)
        grid=10**np.linspace(-12,-4,81)
        h=H(G,C,C6,bG,bC,out,np.full(81,ZERO),grid).real
    except np.linalg.LinAlgError:
        return []
    roots=[]
    for i in range(80):
        if np.sign(h[i])!=np.sign(h[i+1]) and np.isfinite(h[i]) and np.isfinite(h[i+1]):
            lo,hi,glo=grid[i],grid[i+1],h[i]
            for _ in range(50):
                m=math.sqrt(lo*hi); gm=H(G,C,C6,bG,bC,out,[ZERO],[m]).real[0]
                if np.sign(gm)==np.sign(glo): lo,glo=m,gm
                else: hi=m
            roots.append(math.sqrt(lo*hi))
    results=[]
    for c6 in roots:
        worst=0; zero_ok=True
        for knobs,rs,dbs in REF:
            e=elements(knobs,rs,topo); G,C,C6,bG,bC,out=build(e,c6p,nodes_of(e,c6p))
            s=2j*np.pi*np.array(FREQS)
            hv=H(G,C,C6,bG,bC,out,s,np.full(len(FREQS),c6))
            worst=max(worst,float(np.max(np.abs(20*np.log10(np.abs(hv))-np.array(dbs)))))
            z=H(G,C,C6,bG,bC,out,[ZERO],[c6])[0]
            ref=abs(H(G,C,C6,bG,bC,out,[ZERO*1.01],[c6])[0])
            if abs(z)>1e-6*max(ref,1e-30): zero_ok=False
        results.append((worst,topo,c6,zero_ok))
    return results


def candidates():
    for ra in (0.0, 470e3, 220e3):
        ends = ["P", "OUT", "B", "VW", "0"] + (["X"] if ra > 0 else [])
        for P in ("P", "OUT", "B") + (("X",) if ra > 0 else ()):
            pairs = list(itertools.combinations(ends, 2))
            if P != "P":
                pairs = [p for p in pairs if "P" not in p]
            tEnds = [n for n in ends if n != "OUT" and (P == "P" or n != "P")]
            for tEnd in tEnds:
                for mp in pairs:
                    for pp in pairs:
                        for c6p in pairs:
                            uses = [tEnd] + list(mp) + list(pp) + list(c6p)
                            if P == "P" and "P" not in uses:
                                continue
                            yield (P, tEnd, mp, pp, c6p, ra)


def main():
    start = time.time()
    results = []
    count = 0
    for topo in candidates():
        count += 1
        results += evaluate(topo)
        if count % 5000 == 0:
            print("...", count, "%.0f s" % (time.time() - start), flush=True)
    results.sort(key=lambda r: (not r[3], r[0]))
    print("junction sets", count, "capacitor values with the zero", len(results))
    for worst, topo, c6, zero_everywhere in results[:15]:
        print("%.3f dB zero at every setting=%s" % (worst, zero_everywhere), topo, "C6 %.4g F" % c6)


if __name__ == "__main__":
    main()
