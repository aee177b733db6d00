// Times the text pack guard of one commit over many bound captions: each caption's text changed (an
// open domain) so every group is compared, and one caption's font size changed (a closed one) so
// the guard refuses; and the usual commit, where only that one caption changed. The same code runs in Node and in browsers (bundled once per target).
import { lockedTextPackEdits, textPackLockMessage } from '../../project/ui/model/textPackGuard.ts';

export interface PackGuardBenchResult {
  readonly clipCount: number;
  readonly medianMs: number;
  readonly minMs: number;
  /** The usual commit: one caption changed, every other one the same object as before. */
  readonly oneChangedMedianMs: number;
  readonly problems: readonly string[];
}

const binding = { packId: 'korvel-pack-caption-word', packName: '口播·青綠逐字', packVersion: '1.0.0', editableDomains: ['content', 'colors'] };

function caption(index: number, text: string, fontSize: number) {
  return {
    id: `cap_${index}`,
    text,
    timelineStartFrame: index * 30,
    textStyle: { fontFamily: 'PingFang TC', fontSize, color: '#ffffff', strokes: [{ id: 's', width: 8, color: '#000000' }], xPercent: 50, yPercent: 85 },
    enterAnimation: { enabled: true, type: 'slideInUp', duration: 0.35 },
    motion: [{ id: `k${index}`, frameOffset: 0, easing: 'linear', transform: { x: 0 } }],
    textPackBinding: binding,
  };
}

export function runPackGuardBench(options: { readonly clipCount: number; readonly runs: number }): PackGuardBenchResult {
  const before = Array.from({ length: options.clipCount }, (_, i) => caption(i, `第 ${i} 句字幕`, 72));
  const after = before.map((clip, i) => caption(i, `第 ${i} 句字幕（改）`, i === options.clipCount - 1 ? 80 : 72));
  const last = options.clipCount - 1;
  const oneChanged = before.map((clip, i) => (i === last ? caption(i, `第 ${i} 句字幕`, 80) : clip));
  const times: number[] = [];
  const oneTimes: number[] = [];
  let message = '';
  let oneMessage = '';
  // The two commits take turns, so both see the same moments of the machine.
  for (let run = 0; run < options.runs + 3; run += 1) {
    let started = performance.now();
    message = textPackLockMessage(lockedTextPackEdits(before, after));
    if (run >= 3) times.push(performance.now() - started);
    started = performance.now();
    oneMessage = textPackLockMessage(lockedTextPackEdits(before, oneChanged));
    if (run >= 3) oneTimes.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  oneTimes.sort((a, b) => a - b);
  const problems = [message, oneMessage].filter((text) => !text.includes('字型排版')).map((text) => `the guard answered "${text}"`);
  return {
    clipCount: options.clipCount,
    medianMs: times[Math.floor(times.length / 2)] ?? 0,
    minMs: times[0] ?? 0,
    oneChangedMedianMs: oneTimes[Math.floor(oneTimes.length / 2)] ?? 0,
    problems,
  };
}
