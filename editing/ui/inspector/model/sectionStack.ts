// The inspector's section stack for a picture clip: which sections exist, which the clip uses, and the
// add menu's groups for a search.
import { isStickerAsset, videoAssetHasAudio, type Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';

export type SectionCategory = 'basic' | 'adjust' | 'tracking' | 'mask' | 'audio' | 'plugin';

export const CATEGORY_LABELS: readonly { readonly category: SectionCategory; readonly label: string }[] = [
  { category: 'basic', label: '基本' },
  { category: 'adjust', label: '畫面調整' },
  { category: 'tracking', label: '追蹤與跟隨' },
  { category: 'mask', label: '遮罩' },
  { category: 'audio', label: '聲音' },
  { category: 'plugin', label: '外掛' },
];

export type StackSectionId = 'transform' | 'motion' | 'clip-animation' | 'reframe' | 'follow' | 'track-matte' | 'embedded-audio' | 'plugin-workspace';

export interface StackSection {
  readonly id: StackSectionId;
  readonly title: string;
  readonly category: SectionCategory;
  readonly description: string;
  readonly alwaysShown: boolean;
  readonly active: boolean;
}

/** What the stack may offer beyond its own sections: framing, the animation section, the plug-in summary. */
export interface StackOffers {
  readonly reframe?: boolean;
  readonly animation?: boolean;
  readonly plugins?: boolean;
}

/** The clip's sections in stack order; `offers` says which hosted sections this clip can have. */
export function stackSections(clip: Clip, asset: Asset | undefined, offers: StackOffers = {}): readonly StackSection[] {
  const sections: StackSection[] = [
    { id: 'transform', title: '變形', category: 'basic', description: '', alwaysShown: true, active: true },
    { id: 'motion', title: '動作', category: 'basic', description: '關鍵點動畫、慢慢推近', alwaysShown: false, active: (clip.motion ?? []).length > 0 },
  ];
  if (offers.animation === true) {
    sections.push({
      id: 'clip-animation',
      title: '動畫',
      category: 'basic',
      description: '入場、出場、循環動畫',
      alwaysShown: false,
      active: clip.clipAnimation !== undefined,
    });
  }
  if (offers.reframe === true) {
    sections.push({
      id: 'reframe',
      title: '構圖',
      category: 'adjust',
      description: '影片比例跟畫面不同時，重新構圖（模糊背景、跟拍主角…）',
      alwaysShown: false,
      active: clip.reframe !== undefined,
    });
  }
  if (isStickerAsset(asset)) {
    sections.push({
      id: 'follow',
      title: '跟隨畫面',
      category: 'tracking',
      description: '貼紙黏著畫面裡的東西走（例如左眼）',
      alwaysShown: false,
      active: clip.textTracking?.enabled === true,
    });
  }
  sections.push({
    id: 'track-matte',
    title: '軌道遮罩',
    category: 'mask',
    description: '用另一個片段的形狀或亮度當遮罩',
    alwaysShown: false,
    active: clip.trackMatte !== undefined,
  });
  if (videoAssetHasAudio(asset) && clip.audioDetached !== true) {
    sections.push({
      id: 'embedded-audio',
      title: '聲音',
      category: 'audio',
      description: '影片自己的聲音：音量、淡入淡出、降噪',
      alwaysShown: false,
      active: soundTouched(clip),
    });
  }
  if (offers.plugins === true && (asset?.type === 'video' || hasPluginEffects(clip))) {
    sections.push({ id: 'plugin-workspace', title: '外掛', category: 'plugin', description: '', alwaysShown: true, active: hasPluginEffects(clip) });
  }
  return sections;
}

/** Whether the clip carries a plug-in, a native effect or a person cutout. */
export function hasPluginEffects(clip: Clip): boolean {
  return (clip.video?.effects ?? []).some((effect) => effect.type === 'plugin' || effect.type === 'effect' || effect.type === 'personCutout');
}

/** Whether the clip's sound differs from the defaults: volume, pan, a fade, any effect, or audio keyframes. */
export function soundTouched(clip: Clip): boolean {
  const audio = clip.audio !== null && typeof clip.audio === 'object' ? (clip.audio as { readonly [key: string]: unknown }) : {};
  const set = (key: string) => typeof audio[key] === 'number' && audio[key] !== 0;
  const changed =
    (typeof audio.volume === 'number' && audio.volume !== 1) ||
    (typeof audio.pan === 'number' && audio.pan !== 0) ||
    set('fadeInFrames') ||
    set('fadeOutFrames') ||
    (Array.isArray(audio.effects) && audio.effects.length > 0);
  return changed || (clip.motion ?? []).some((keyframe) => keyframe.audio !== undefined);
}

/** The add menu: sections that can be hidden, under their category in category order, filtered by the query. */
export function menuGroups(
  sections: readonly StackSection[],
  query: string,
): readonly { readonly category: SectionCategory; readonly label: string; readonly sections: readonly StackSection[] }[] {
  const needle = query.trim().toLowerCase();
  return CATEGORY_LABELS.map(({ category, label }) => ({
    category,
    label,
    sections: sections.filter(
      (section) =>
        !section.alwaysShown && section.category === category && (needle === '' || `${section.title} ${section.description} ${label}`.toLowerCase().includes(needle)),
    ),
  })).filter((group) => group.sections.length > 0);
}
