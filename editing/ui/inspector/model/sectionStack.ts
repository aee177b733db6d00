// The inspector's section stack for a picture clip: which sections exist, which the clip uses, and the
// add menu's groups for a search.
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

export type StackSectionId = 'transform' | 'motion';

export interface StackSection {
  readonly id: StackSectionId;
  readonly title: string;
  readonly category: SectionCategory;
  readonly description: string;
  readonly alwaysShown: boolean;
  readonly active: boolean;
}

/** The clip's sections in stack order. */
export function stackSections(clip: Clip): readonly StackSection[] {
  return [
    { id: 'transform', title: '變形', category: 'basic', description: '', alwaysShown: true, active: true },
    { id: 'motion', title: '動作', category: 'basic', description: '關鍵點動畫、慢慢推近', alwaysShown: false, active: (clip.motion ?? []).length > 0 },
  ];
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
