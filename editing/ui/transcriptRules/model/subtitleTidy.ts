// Tidying the captions already on the timeline with a rule set ("只整理現有字幕"), without
// transcribing again: the preview of what would change (the clips to remove, the clips to put in
// their place, and counts), and the history entry each changed caption keeps. Pure.
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { SrtCue } from '../../../../project/ui/model/srt.ts';
import type { TextRun } from '../../../../project/ui/model/text/textRuns.ts';
import { applyTranscriptRules, type CaptionRuleSet } from '../../../../project/ui/transcription/rules/transcriptRules.ts';
import { captionTranslation, subtitleClipsForTool } from '../../ai/captionTools/captionScope.ts';

export interface SubtitleTidyPreview {
  /** "選取的字幕" or "字幕最多的軌道 V2". */
  readonly scopeLabel: string;
  readonly removeIds: readonly string[];
  readonly clips: readonly Clip[];
  readonly before: number;
  readonly after: number;
  readonly changed: number;
}

export interface SubtitleRuleHistoryEntry {
  readonly appliedAt: string;
  readonly ruleSet: CaptionRuleSet;
  readonly beforeText: string;
  readonly afterText: string;
  readonly startFrame: number;
  readonly endFrame: number;
}

const lengthOf = (clip: Clip) => clipEndFrame(clip) - clip.timelineStartFrame;
const textOf = (clip: Clip) => (typeof clip.text === 'string' ? clip.text : '');

/**
 * Each old offset mapped into the new text: the count of new characters matched so far, walking both
 * texts in UTF-16 units and moving on in the new text on equal characters. Runs that end up empty go.
 */
export function moveTextRuns(runs: readonly TextRun[], before: string, after: string): TextRun[] {
  const map: number[] = [];
  let matched = 0;
  for (let i = 0; i <= before.length; i += 1) {
    map.push(matched);
    if (i < before.length && matched < after.length && before[i] === after[matched]) matched += 1;
  }
  const at = (offset: number) => (offset >= before.length ? after.length : map[Math.max(0, offset)]!);
  return runs.map((run) => ({ ...run, startOffset: at(run.startOffset), endOffset: at(run.endOffset) })).filter((run) => run.endOffset > run.startOffset);
}

const differs = (clip: Clip, old: Clip | undefined) =>
  !old || textOf(old) !== textOf(clip) || old.timelineStartFrame !== clip.timelineStartFrame || lengthOf(old) !== lengthOf(clip);

/** What the set would make of the captions in scope (those without a translation), or null when there are none. */
export function previewSubtitleTidy(project: ProjectDocument, selectedClipIds: readonly string[], ruleSet: CaptionRuleSet): SubtitleTidyPreview | null {
  const scope = subtitleClipsForTool(project, selectedClipIds);
  const captions = scope.clips.filter((clip) => captionTranslation(clip) === undefined).sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  if (captions.length === 0) return null;
  const fps = project.fps > 0 ? project.fps : 30;
  const scopeLabel = scope.selected ? '選取的字幕' : `字幕最多的軌道 ${captions[0]!.trackId.toUpperCase()}`;
  const enabled = ruleSet.rules.filter((rule) => rule.enabled);
  let clips: Clip[];
  if (enabled.every((rule) => rule.type === 'trim_end_punctuation')) {
    // Only the words change: each caption through the rules on its own, its styled runs moved along.
    clips = captions.map((clip) => {
      const text = applyTranscriptRules([{ index: 1, startFrame: 0, endFrame: 1, text: textOf(clip) }], ruleSet.rules, fps)[0]!.text;
      if (text === textOf(clip)) return clip;
      const runs = Array.isArray(clip.textRuns) ? moveTextRuns(clip.textRuns as readonly TextRun[], textOf(clip), text) : undefined;
      return { ...clip, text, label: text, ...(runs ? { textRuns: runs } : {}) };
    });
  } else {
    const cues = captions.map((clip, i) => ({
      index: i + 1,
      startFrame: clip.timelineStartFrame,
      endFrame: clip.timelineStartFrame + lengthOf(clip),
      text: textOf(clip).trim(),
      sourceId: clip.id,
    }));
    const tidied: (SrtCue & { readonly sourceId: string })[] = applyTranscriptRules(cues, ruleSet.rules, fps);
    const uses = new Map<string, number>();
    // A further piece's id is never one a clip of the document already has (a caption split by an
    // earlier tidy keeps "…_r2"), nor one given out here.
    const taken = new Set(project.clips.map((clip) => clip.id));
    const furtherId = (id: string, from: number) => {
      let n = from;
      while (taken.has(`${id}_r${n}`)) n += 1;
      taken.add(`${id}_r${n}`);
      return { id: `${id}_r${n}`, n };
    };
    clips = tidied.map((cue) => {
      const template =
        captions.find((clip) => clip.timelineStartFrame <= cue.startFrame && cue.startFrame < clip.timelineStartFrame + lengthOf(clip)) ??
        captions.find((clip) => clip.timelineStartFrame >= cue.startFrame) ??
        captions.at(-1)!;
      const used = uses.get(template.id);
      const next = used === undefined ? { id: template.id, n: 1 } : furtherId(template.id, used + 1);
      uses.set(template.id, next.n);
      const { timelineDurationFrames: _placed, textRuns: _runs, ...rest } = template;
      return {
        ...rest,
        id: next.id,
        timelineStartFrame: cue.startFrame,
        sourceInFrame: 0,
        sourceOutFrame: Math.max(1, cue.endFrame - cue.startFrame),
        text: cue.text,
        label: cue.text,
      };
    });
  }
  const old = new Map(captions.map((clip) => [clip.id, clip]));
  return {
    scopeLabel,
    removeIds: captions.map((clip) => clip.id),
    clips,
    before: captions.length,
    after: clips.length,
    changed: clips.filter((clip) => differs(clip, old.get(clip.id))).length,
  };
}

/** The preview's clips, each new or changed one with a history entry of this tidy appended. */
export function stampRuleHistory(preview: SubtitleTidyPreview, project: ProjectDocument, ruleSet: CaptionRuleSet, now: Date): Clip[] {
  const old = new Map(project.clips.map((clip) => [clip.id, clip]));
  return preview.clips.map((clip) => {
    const before = old.get(clip.id);
    if (!differs(clip, before)) return clip;
    const entry: SubtitleRuleHistoryEntry = {
      appliedAt: now.toISOString(),
      ruleSet: structuredClone(ruleSet),
      beforeText: before ? textOf(before) : '',
      afterText: textOf(clip),
      startFrame: clip.timelineStartFrame,
      endFrame: clip.timelineStartFrame + lengthOf(clip),
    };
    const history = Array.isArray(clip.subtitleRuleHistory) ? clip.subtitleRuleHistory : [];
    return { ...clip, subtitleRuleHistory: [...history, entry] };
  });
}

/** The notice after a tidy was applied (the undo key as this computer writes it). */
export function tidyNotice(ruleSet: CaptionRuleSet, preview: SubtitleTidyPreview): string {
  return shortcutText(`已用「${ruleSet.name}」整理現有字幕：${preview.before} 句 → ${preview.after} 句，變更 ${preview.changed} 句；可以 ⌘Z 復原。`);
}
