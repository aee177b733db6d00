// Times the text pack guard of one commit over many bound captions: each caption's text changed (an
// open domain) so every group is compared, and one caption's font size changed (a closed one) so
// the guard refuses. The same code runs in Node and in browsers (bundled once per target).
import { lockedTextPackEdits, textPackLockMessage } from '../../project/ui/model/textPackGuard.ts';

export interface PackGuardBenchResult {
  readonly clipCount: number;
  readonly medianMs: number;
  readonly minMs: number;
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
  const times: number[] = [];
  let message = '';
  for (let run = 0; run < options.runs + 3; run += 1) {
    const started = performance.now();
    message = textPackLockMessage(lockedTextPackEdits(before, after));
    if (run >= 3) times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  const problems = message.includes('字型排版') ? [] : [`the guard answered "${message}"`];
  return { clipCount: options.clipCount, medianMs: times[Math.floor(times.length / 2)] ?? 0, minMs: times[0] ?? 0, problems };
}
