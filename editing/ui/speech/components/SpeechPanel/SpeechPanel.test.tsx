// @vitest-environment happy-dom
// The speech panel: what it offers from the voice list (groups, labels, the remembered voice), when it
// lets the user generate, and what it hands the editor's handler.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../../app/ui/root/testing/mount.tsx';
import { createNewProject } from '../../../../../project/ui/model/document.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { TTS_VOICES } from '../../../../../runtime/scripts/media-tts.mjs';
import { REMEMBERED_VOICE_KEY, SpeechPanel, voiceLabel, type SpeechPanelProps, type SpeechPanelRequest } from './SpeechPanel.tsx';

const caption = (id: string, text: string): Clip => ({
  id,
  assetId: 'a',
  trackId: 'v1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  text,
  source: 'user',
});
const project = { ...createNewProject(new Date(0)), clips: [caption('c1', '你好'), caption('c2', '再見'), { ...caption('v', ''), text: undefined }] };
const VOICES = [
  { name: 'English (US)', locale: 'en_US' },
  { name: '中文（國語）', locale: 'zh_TW' },
  { name: '粵語', locale: 'zh_HK' },
  { name: 'Deutsch', locale: 'de_DE' },
];

function memoryStorage(initial: Record<string, string> = {}, refuseWrites = false) {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => {
      if (refuseWrites) throw new Error('quota');
      values.set(key, value);
    },
    values,
  };
}

async function open(overrides: Partial<SpeechPanelProps> = {}) {
  const requests: SpeechPanelRequest[] = [];
  const onClose = vi.fn();
  const props: SpeechPanelProps = {
    project,
    selectedClipIds: [],
    disabled: false,
    onGenerate: async (request) => void requests.push(request),
    onClose,
    listVoices: async () => VOICES,
    storage: memoryStorage(),
    ...overrides,
  };
  const { container } = await mount(<SpeechPanel {...props} />);
  await settle();
  const voice = container.querySelectorAll('select')[0] as HTMLSelectElement;
  const speed = container.querySelectorAll('select')[1] as HTMLSelectElement;
  const generate = [...container.querySelectorAll('button')].find((button) => button.textContent === '產生配音' || button.textContent === '配音中……')!;
  const change = (element: HTMLSelectElement | HTMLTextAreaElement, value: string) =>
    act(async () => {
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), 'value')!.set!;
      setter.call(element, value);
      element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
    });
  return { container, voice, speed, generate, change, requests, onClose };
}

describe('the speech panel', () => {
  it('groups the offered voices by locale in display order, named without their parentheses', async () => {
    const { voice } = await open();
    expect([...voice.querySelectorAll('optgroup')].map((group) => [group.label, [...group.querySelectorAll('option')].map((option) => option.textContent)])).toEqual([
      ['中文（台灣）', ['中文']],
      ['粵語（香港）', ['粵語']],
      ['英文（美國）', ['English']],
    ]);
    // The first listed voice is chosen when none is remembered.
    expect(voice.value).toBe('English (US)');
  });

  it("tells the local service's voices apart by the names it shows", () => {
    const labels = TTS_VOICES.map((voice) => voiceLabel(voice.name));
    expect(new Set(labels).size).toBe(labels.length);
  });

  it('voices the selected captions, ignoring typed text, and remembers the voice', async () => {
    const storage = memoryStorage({ [REMEMBERED_VOICE_KEY]: '中文（國語）' });
    const panel = await open({ selectedClipIds: ['c2', 'c1', 'v'], storage });
    expect(panel.container.textContent).toContain('幫選取的 2 句字幕配音，每句放在字幕開始的地方（放在空的聲音軌）。');
    expect(panel.container.querySelector('textarea')).toBeNull();
    expect(panel.voice.value).toBe('中文（國語）');
    await panel.change(panel.voice, '粵語');
    await panel.change(panel.speed, '0.85');
    await act(async () => panel.generate.click());
    expect(panel.requests).toEqual([{ clipIds: ['c1', 'c2'], customText: '', voice: '粵語', speed: 0.85 }]);
    expect(storage.values.get(REMEMBERED_VOICE_KEY)).toBe('粵語');
    expect(panel.onClose).toHaveBeenCalledOnce();
  });

  it('needs typed text without captions, and a voice; a refusing storage does not stop it', async () => {
    const panel = await open({ storage: memoryStorage({ [REMEMBERED_VOICE_KEY]: 'gone' }, true) });
    expect(panel.container.textContent).toContain('打要念的字，配音會放在播放頭（或先選字幕，一次幫每句配音）。');
    expect(panel.container.querySelector('textarea')!.placeholder).toBe('例如：歡迎來到我的頻道！');
    expect(panel.generate.disabled).toBe(true);
    await panel.change(panel.container.querySelector('textarea')!, '  歡迎  ');
    expect(panel.generate.disabled).toBe(false);
    await act(async () => panel.generate.click());
    expect(panel.requests).toEqual([{ clipIds: [], customText: '  歡迎  ', voice: 'English (US)', speed: 1 }]);

    const none = await open({ listVoices: async () => Promise.reject(new Error('down')), selectedClipIds: ['c1'] });
    expect([none.voice.disabled, none.voice.textContent, none.generate.disabled]).toEqual([true, '這台電腦沒有可用的語音', true]);
    const disabled = await open({ disabled: true, selectedClipIds: ['c1'] });
    expect(disabled.generate.disabled).toBe(true);
  });

  it('is busy while the handler runs and stays open when it fails', async () => {
    let finish: (value?: unknown) => void = () => undefined;
    const panel = await open({ selectedClipIds: ['c1'], onGenerate: () => new Promise((resolve, reject) => (finish = () => reject(new Error('x')))) });
    await act(async () => panel.generate.click());
    expect([panel.generate.textContent, panel.generate.disabled, panel.voice.disabled, panel.speed.disabled]).toEqual(['配音中……', true, true, true]);
    await act(async () => finish());
    expect([panel.generate.textContent, panel.onClose.mock.calls.length]).toEqual(['產生配音', 0]);
  });
});
