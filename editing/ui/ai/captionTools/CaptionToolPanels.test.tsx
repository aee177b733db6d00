// @vitest-environment happy-dom
// The two caption tool panels with fake services: the script panel finds a script beside the media,
// shows the alignment (accepted or the warning) and corrects the captions through one clip update;
// the translation panel writes and restores translations, and a failure changes nothing.
import { act, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { fixtureDocument } from '../../agent/executorFixture.ts';
import { ScriptCorrectionPanel, type ScriptFileServices } from './ScriptCorrectionPanel.tsx';
import { TranslationPanel, type TranslateLines } from './TranslationPanel.tsx';

const base = fixtureDocument();
const caption = (id: string, text: string, start: number): Clip => ({
  ...base.clips.find((clip) => clip.id === 't1')!,
  id,
  text,
  label: text,
  timelineStartFrame: start,
});
const start: ProjectDocument = {
  ...base,
  assets: [
    ...base.assets,
    { id: 'talk', type: 'video', name: 'talk.mp4', path: '/home/me/talk.mp4' } as Asset,
    { id: 'talk_srt', type: 'subtitle', name: 'talk.mp4.srt', path: '' } as Asset,
  ],
  clips: [...base.clips.filter((clip) => clip.id !== 't1'), caption('s2', '我很好', 400), caption('s1', '你好嗎', 300)],
};

interface Harness {
  readonly onUpdateClips: (clips: readonly Clip[]) => boolean;
  readonly onMessage: (text: string) => void;
  readonly onClose: () => void;
}

async function open(render: (project: ProjectDocument, current: () => ProjectDocument, harness: Harness) => React.ReactNode, refuse = false) {
  let latest = start;
  const messages: string[] = [];
  const onClose = vi.fn();
  const updates: (readonly Clip[])[] = [];
  function Host() {
    const [project, setProject] = useState(start);
    latest = project;
    const onUpdateClips = (clips: readonly Clip[]) => {
      updates.push(clips);
      if (refuse) return false;
      const byId = new Map(clips.map((clip) => [clip.id, clip]));
      setProject((document) => (latest = { ...document, clips: document.clips.map((clip) => byId.get(clip.id) ?? clip) }));
      return true;
    };
    return <>{render(project, () => latest, { onUpdateClips, onMessage: (text) => messages.push(text), onClose })}</>;
  }
  const mounted = await mount(<Host />);
  await settle();
  const root = mounted.container;
  const button = (text: string) => [...root.querySelectorAll('button')].find((entry) => entry.textContent === text) as HTMLButtonElement;
  const texts = () => latest.clips.filter((clip) => clip.id.startsWith('s')).map((clip) => [clip.id, clip.text]);
  return { mounted, root, button, messages, onClose, updates, texts, project: () => latest };
}

async function typeScript(root: HTMLElement, text: string) {
  await act(async () => {
    const box = root.querySelector('textarea') as HTMLTextAreaElement;
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(box, text);
    box.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const files = (read: Record<string, string>, chosen: string | null = null): ScriptFileServices => ({
  chooseScriptFile: vi.fn(async () => chosen),
  readTextFile: vi.fn(async (path: string) => {
    if (path in read) return read[path];
    throw new Error('讀不到這個檔案。');
  }),
});

const scriptPanel =
  (services: ScriptFileServices, selected: readonly string[] = []) =>
  (project: ProjectDocument, current: () => ProjectDocument, harness: Harness) => (
    <ScriptCorrectionPanel project={project} currentProject={current} selectedClipIds={selected} disabled={false} services={services} {...harness} />
  );

describe('the script correction panel', () => {
  it('fills in the script found beside the media and corrects the captions in one update, timing untouched', async () => {
    const { mounted, root, button, messages, onClose, updates, texts, project } = await open(scriptPanel(files({ '/home/me/talk.txt': '你好嗎？我很好。' })));
    expect(root.textContent).toContain('字用原稿、時間用聽打的（字幕軌的 2 句）。');
    expect((root.querySelector('textarea') as HTMLTextAreaElement).value).toBe('你好嗎？我很好。');
    expect(root.textContent).toContain('自動找到：talk.txt');
    expect(root.querySelector('[role="status"]')?.textContent).toBe('原稿跟字幕 100% 相同，要改 2 句：你好嗎 → 你好嗎？我很好 → 我很好。');
    await act(async () => button('校正字幕').click());
    expect(updates).toHaveLength(1);
    expect(texts()).toEqual([
      ['s2', '我很好。'],
      ['s1', '你好嗎？'],
    ]);
    expect(project().clips.find((clip) => clip.id === 's1')).toMatchObject({ label: '你好嗎？', timelineStartFrame: 300, sourceInFrame: 0, sourceOutFrame: 90 });
    expect(messages.at(-1)).toBe('已用原稿校正 2 句字幕（時間沒動），可以 Ctrl+Z 復原。');
    expect(onClose).toHaveBeenCalledTimes(1);
    await mounted.unmount();
  });

  it('warns about an unrelated script and offers no correction; typing clears the file label', async () => {
    const { mounted, root, button, updates } = await open(scriptPanel(files({}, '/home/me/notes.txt')));
    expect(root.textContent).toContain('或直接把原稿貼在下面');
    await typeScript(root, 'Completely different words here.');
    expect(root.querySelector('[role="status"]')?.textContent).toMatch(/^⚠️ 原稿跟字幕只有 \d+% 相同，可能不是同一份稿，沒有套用。$/u);
    expect(button('校正字幕').disabled).toBe(true);
    expect(updates).toHaveLength(0);
    await mounted.unmount();
  });

  it('aligns a long script once the typing pauses', async () => {
    const { mounted, root, button } = await open(scriptPanel(files({})));
    const long = `你好嗎？我很好。${'這是後面很長的旁白。'.repeat(2100)}`;
    await typeScript(root, long);
    expect(root.querySelector('.caption-tool-result')).toBeNull();
    expect(button('校正字幕').disabled).toBe(true);
    await act(async () => {
      await new Promise((done) => setTimeout(done, 400));
    });
    expect(root.querySelector('.caption-tool-result')?.textContent).toMatch(/^⚠️ 原稿跟字幕只有 0% 相同/u);
    await mounted.unmount();
  });

  it('reads a chosen file into the box, shows a read failure, and keeps the panel open when the update is refused', async () => {
    const chosen = files({ '/home/me/script.md': '你好嗎？我很好。' }, '/home/me/script.md');
    const { mounted, root, button, messages, onClose } = await open(scriptPanel(chosen, ['s1', 's2']), true);
    expect(root.textContent).toContain('（選取的 2 句）');
    await act(async () => button('選原稿檔（.txt）…').click());
    await settle();
    expect(root.textContent).toContain('script.md');
    await act(async () => button('校正字幕').click());
    expect(onClose).not.toHaveBeenCalled();
    expect(messages.some((text) => text.startsWith('已用原稿'))).toBe(false);
    vi.mocked(chosen.chooseScriptFile).mockResolvedValueOnce('/gone.txt');
    await act(async () => button('選原稿檔（.txt）…').click());
    await settle();
    expect(messages.at(-1)).toBe('讀不到這個檔案。');
    await mounted.unmount();
  });
});

const translationPanel =
  (translateLines: TranslateLines, disabled = false) =>
  (project: ProjectDocument, current: () => ProjectDocument, harness: Harness) => (
    <TranslationPanel
      project={project}
      currentProject={current}
      selectedClipIds={[]}
      disabled={disabled}
      providerId="codex"
      aiLabel="Codex"
      translateLines={translateLines}
      {...harness}
    />
  );

describe('the translation panel', () => {
  it('sends the source texts in caption order, writes bilingual captions and restores them', async () => {
    const translate = vi.fn<TranslateLines>(async () => ['How are you?', "I'm fine."]);
    const { mounted, root, button, messages, onClose, texts } = await open(translationPanel(translate));
    expect(root.textContent).toContain('要翻：字幕軌的 2 句（用 Codex）');
    await act(async () => button('日文').click());
    await act(async () => button('開始翻譯').click());
    await settle();
    expect(translate).toHaveBeenCalledWith({ lines: ['你好嗎', '我很好'], target: 'ja', providerId: 'codex' });
    expect(messages).toEqual(['Codex 正在翻譯 2 句字幕……（長片可能要一兩分鐘）', '已把 2 句字幕翻成日文（雙語），可以 Ctrl+Z 復原。']);
    expect(texts()).toEqual([
      ['s2', "我很好\nI'm fine."],
      ['s1', '你好嗎\nHow are you?'],
    ]);
    expect(onClose).toHaveBeenCalled();
    await act(async () => button('還原成原文').click());
    expect(texts()).toEqual([
      ['s2', '我很好'],
      ['s1', '你好嗎'],
    ]);
    expect(messages.at(-1)).toBe('已把 2 句字幕還原成原文。');
    expect(button('還原成原文')).toBeUndefined();
    await mounted.unmount();
  });

  it('shows the service’s error and changes nothing', async () => {
    const translate = vi.fn<TranslateLines>(async () => {
      throw new Error('這台電腦沒有可用的 AI 工具。');
    });
    const { mounted, button, messages, updates, onClose } = await open(translationPanel(translate));
    await act(async () => button('開始翻譯').click());
    await settle();
    expect(messages.at(-1)).toBe('這台電腦沒有可用的 AI 工具。');
    expect(updates).toHaveLength(0);
    expect(onClose).not.toHaveBeenCalled();
    expect(button('開始翻譯').disabled).toBe(false);
    await mounted.unmount();
  });
});
