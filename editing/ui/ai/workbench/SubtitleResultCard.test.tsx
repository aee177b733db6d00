// @vitest-environment happy-dom
// The subtitle result card: its title by status, the body cut before the file details, the view
// button only after a success with a view, and its place in the quick actions' subtitle category;
// the dialog's feed selects the new captions.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount.tsx';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { subtitleResultOf } from './AiWorkbenchDialog.tsx';
import { QuickActions } from './QuickActions.tsx';
import { subtitleResultBody, SubtitleResultCard, type SubtitleResult } from './SubtitleResultCard.tsx';

describe('the body of the subtitle result card', () => {
  it.each([
    ['no file details', '  聽打失敗：服務沒有回應。 ', '聽打失敗：服務沒有回應。'],
    ['full-width colon, with the spaces before it', '聽打完成，已新增字幕。   SRT：/p/a.srt\n套用紀錄：/p/x.json', '聽打完成，已新增字幕。'],
    ['ASCII colon after a line break', '已新增字幕。\n SRT: /p/a.srt', '已新增字幕。'],
    ['the first of two', '一 SRT：a 二 SRT:b', '一'],
    ['SRT without a colon stays', '可以匯入 SRT 字幕檔', '可以匯入 SRT 字幕檔'],
    ['SRT with a space before the colon stays', '匯入 SRT ：a', '匯入 SRT ：a'],
    ['nothing before it', 'SRT：/p/a.srt', ''],
    ['lower case is not the mark', '檔案 srt：a', '檔案 srt：a'],
  ])('%s', (_name, message, body) => {
    expect(subtitleResultBody(message)).toBe(body);
  });
});

async function card(result: SubtitleResult) {
  const { container } = await mount(<SubtitleResultCard result={result} />);
  const section = container.querySelector('.ai-subtitle-result');
  return {
    container,
    read: section && {
      title: section.querySelector('h4')?.textContent,
      body: section.querySelector('p')?.textContent,
      buttons: [...section.querySelectorAll('button')].map((button) => button.textContent),
      log: [section.querySelector('summary')?.textContent, section.querySelector('details')?.open, section.querySelector('pre')?.textContent],
    },
  };
}

describe('the subtitle result card', () => {
  const message = '聽打完成，已新增字幕。 SRT：/p/a.srt';
  it.each([
    ['loading', '字幕處理中', []],
    ['success', '✓ 字幕完成', ['查看字幕']],
    ['error', '字幕未完成', []],
    ['idle', '字幕工作', []],
  ] as const)('titles %s as %s', async (status, title, buttons) => {
    const { read } = await card({ status, message, onView: () => undefined });
    expect(read).toEqual({ title, body: '聽打完成，已新增字幕。', buttons, log: ['查看紀錄', false, message] });
  });

  it('shows nothing without a message, and no view button for a success without a view', async () => {
    expect((await card({ status: 'error', message: '' })).container.innerHTML).toBe('');
    expect((await card({ status: 'success', message })).read?.buttons).toEqual([]);
    const onView = vi.fn();
    const { container } = await card({ status: 'success', message, onView });
    await act(async () => container.querySelector('button')!.click());
    expect(onView).toHaveBeenCalledTimes(1);
  });

  it('shows in the quick actions’ subtitle category only', async () => {
    const project = fixtureDocument();
    const { container } = await mount(
      <QuickActions
        project={project}
        currentProject={() => project}
        selectedClipIds={[]}
        busy={false}
        aiUsable
        onAskAI={vi.fn()}
        onMessage={vi.fn()}
        services={{ runAgentCommand: vi.fn(), analyzeClipAudio: vi.fn(), analyzeShotRange: vi.fn(), requestFullRender: vi.fn() }}
        newCommandId={(kind) => kind}
        result={{ status: 'error', message: '沒有模型' }}
      />,
    );
    const shown = () => container.querySelector('.ai-subtitle-result h4')?.textContent ?? null;
    const pick = (label: string) =>
      act(async () => [...container.querySelectorAll<HTMLButtonElement>('.ai-quick-categories button')].find((button) => button.textContent?.startsWith(label))!.click());
    expect(shown()).toBe(null);
    await pick('字幕與校對');
    expect(shown()).toBe('字幕未完成');
    await pick('配音與字卡');
    expect(shown()).toBe(null);
  });
});

describe('the card’s feed in the workbench dialog', () => {
  it('views the captions of the transcription: all of their track selected, the playhead on the first', () => {
    const document = fixtureDocument();
    const [first, second] = document.clips;
    const session = createEditorSession(document, { now: () => 1, later: (task) => task() });
    const captions = { firstClipId: second!.id, trackId: second!.trackId };
    const onTrack = document.clips.filter((clip) => clip.trackId === second!.trackId).map((clip) => clip.id);
    const result = subtitleResultOf(session, { status: 'success', message: 'm', captions });
    result.onView!();
    expect([session.state.playheadFrame, session.state.selectedClipId, session.state.selectedClipIds]).toEqual([second!.timelineStartFrame, second!.id, onTrack]);
    // No captions known, or their first one gone: no view.
    expect(subtitleResultOf(session, { status: 'success', message: 'm' }).onView).toBeUndefined();
    expect(subtitleResultOf(session, { status: 'success', message: 'm', captions: { firstClipId: 'gone', trackId: first!.trackId } }).onView).toBeUndefined();
  });
});
