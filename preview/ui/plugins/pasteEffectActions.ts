// Copy and paste of a clip's look as editor actions (Ctrl+Alt+C, Ctrl+Alt+V): the page-wide effect
// clipboard, the remembered groups, and the status line's messages.
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import {
  copyClipEffects,
  copyEffectsMessage,
  pasteClipEffects,
  pasteEffectsMessage,
  PASTE_GROUPS_KEY,
  readPasteGroups,
  removeAnimationsMessage,
  removeClipAnimations,
  type EffectClipboard,
} from './model/pasteEffects.ts';

const editorAction = serviceAction('editor');

let clipboard: EffectClipboard | undefined;

export const effectClipboard = (): EffectClipboard | undefined => clipboard;
export const setEffectClipboard = (next: EffectClipboard | undefined): void => {
  clipboard = next;
};

let groups: readonly string[] | undefined;
/** The chosen paste groups, read once per page from browser storage. */
export function pasteGroups(): readonly string[] {
  if (!groups) {
    let stored: string | null;
    try {
      stored = globalThis.localStorage?.getItem(PASTE_GROUPS_KEY) ?? null;
    } catch {
      stored = null;
    }
    groups = readPasteGroups(stored);
  }
  return groups;
}

export function setPasteGroups(next: readonly string[]): void {
  groups = next;
  try {
    globalThis.localStorage?.setItem(PASTE_GROUPS_KEY, JSON.stringify(next));
  } catch {
    // Storage may be full or off: the choice lasts for this page.
  }
}

export const pasteEffectActions: readonly ActionRecord[] = [
  editorAction({
    id: 'copy_effects',
    label: '複製效果',
    keys: [{ chord: 'cmd+alt+c' }],
    run: (editor, args) => {
      const { document, selectedClipId, selectedClipIds } = editor.state;
      const report = editor.timeline.context.report;
      const id = textArg(args, 'clipId') ?? (selectedClipId !== '' ? selectedClipId : selectedClipIds[0]);
      const clip = document.clips.find((candidate) => candidate.id === id);
      const copied = clip ? copyClipEffects(document, clip) : undefined;
      if (!copied) return report('error', clip ? '聲音片段沒有可以複製的效果。' : shortcutText('先點一段字幕或片段，再按 ⌥⌘C 複製效果。'));
      clipboard = copied;
      // From the clip menu the message points back to the menu's 貼上效果.
      const message =
        args.fromMenu === true ? copyEffectsMessage(copied) : `已複製「${copied.label}」的效果；圈選其他${copied.kind === 'text' ? '字幕' : '片段'}後按 ⌥⌘V 貼上。`;
      report('success', shortcutText(message));
    },
  }),
  editorAction({
    id: 'paste_effects',
    label: '貼上效果',
    keys: [{ chord: 'cmd+alt+v' }],
    run: (editor, args) => {
      const { document, selectedClipId, selectedClipIds } = editor.state;
      const report = editor.timeline.context.report;
      if (!clipboard) return report('error', shortcutText('還沒複製效果：先在一段字幕按右鍵「複製效果」或 ⌥⌘C。'));
      // The clip menu names the clips it acts on; the keys take the selection.
      const given = Array.isArray(args.clipIds) ? args.clipIds.filter((id): id is string => typeof id === 'string') : [];
      const chosen = given.length > 0 ? given : selectedClipIds.length > 0 ? selectedClipIds : selectedClipId !== '' ? [selectedClipId] : [];
      const targets = chosen.filter((id) => id !== clipboard!.clip.id);
      const outcome = pasteClipEffects(document, clipboard, targets, pasteGroups());
      if (outcome.changedIds.length > 0) {
        if (!editor.timeline.context.commitTimelineClips(outcome.nextClips, selectedClipId, selectedClipIds)) return;
        return report('success', shortcutText(pasteEffectsMessage(clipboard.kind, pasteGroups(), outcome)));
      }
      report(
        'error',
        targets.length > 0 ? shortcutText(pasteEffectsMessage(clipboard.kind, pasteGroups(), outcome)) : shortcutText('先圈選要貼上的字幕或片段，再按 ⌥⌘V。'),
      );
    },
  }),
  editorAction({
    id: 'remove_clip_animations',
    label: '移除動畫',
    run: (editor, args) => {
      const { document, selectedClipId, selectedClipIds } = editor.state;
      const given = Array.isArray(args.clipIds) ? args.clipIds.filter((id): id is string => typeof id === 'string') : [];
      const ids = given.length > 0 ? given : selectedClipIds;
      const outcome = removeClipAnimations(document, ids);
      const report = editor.timeline.context.report;
      if (outcome.changedIds.length === 0) return report('error', removeAnimationsMessage(outcome));
      if (!editor.timeline.context.commitTimelineClips(outcome.nextClips, selectedClipId, selectedClipIds)) return;
      report('success', shortcutText(removeAnimationsMessage(outcome)));
    },
  }),
];
