// The shot-change markers of the quick actions: new cuts become one marker command with the piece's
// id; a re-run over cuts already marked sends nothing; an empty timeline says so.
import { describe, expect, it, vi } from 'vitest';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { markShotChangesByCommand, type QuickActionServices } from './quickActionRuns.ts';

function services(): QuickActionServices {
  return {
    analyzeClipAudio: vi.fn(),
    analyzeShotRange: vi.fn(async () => ({
      boundaries: [{ timeSeconds: 1, score: 42.4 }],
      threshold: 10,
      analyzedDurationSeconds: 3,
      analysisWidth: 160,
      warning: null,
    })),
    runAgentCommand: vi.fn(async () => ({ ok: true })),
    requestFullRender: vi.fn(),
  };
}

describe('shot-change markers', () => {
  it('marks the new cuts in one command, then a re-run finds them marked', async () => {
    const fakes = services();
    const said: string[] = [];
    const document = fixtureDocument();
    // The two pieces of V1 (c1 and c2) each hold one cut.
    expect(await markShotChangesByCommand(document, 'shots_1', fakes, (text) => said.push(text))).toBe(2);
    const [command] = vi.mocked(fakes.runAgentCommand).mock.calls[0];
    expect(command).toMatchObject({ id: 'shots_1', type: 'apply_operations', prompt: '一鍵：標出換鏡頭' });
    const operations = (command as { operations: { frame: number }[] }).operations;
    expect(operations.map((operation) => operation.frame)).toEqual([30, 130]);
    const [marker] = operations;
    expect(marker).toMatchObject({ op: 'add_marker', label: '換鏡頭', color: 'yellow', note: 'interview.mp4｜畫面變化 42 分｜人工複查：已保留' });
    expect(said.at(-1)).toBe('已在 2 個換鏡頭的地方加上黃色標記；不要的話按 Ctrl+Z 一次全部拿掉。');

    const cuts = operations.map((operation, index) => ({ id: `m_cut${index}`, frame: operation.frame, label: '換鏡頭', color: 'yellow', source: 'ai' }));
    const marked = { ...document, markers: [...document.markers, ...cuts] };
    expect(await markShotChangesByCommand(marked, 'shots_2', fakes, (text) => said.push(text))).toBe(0);
    expect(said.at(-1)).toBe('換鏡頭的地方都已經有標記了。');
    expect(fakes.runAgentCommand).toHaveBeenCalledTimes(1);
  });

  it('an empty timeline has nothing to analyse', async () => {
    const said: string[] = [];
    expect(await markShotChangesByCommand({ ...fixtureDocument(), clips: [] }, 'shots_3', services(), (text) => said.push(text))).toBe(0);
    expect(said).toEqual(['時間軸上還沒有影片。']);
  });
});
