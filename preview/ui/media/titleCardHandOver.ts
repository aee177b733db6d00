// Ready title cards handed to the monitor: the native player plays them from the plan, and the page's
// card layer plays them when the page shows the program. A card stands for a title only while the
// clip is the very record it was made for: a title being moved, retyped or restyled is drawn live
// until its new card is ready, and a title over a still picture is always drawn live.
import { createContext, useSyncExternalStore } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { CardState } from '../../../pages/ui/render/textCardCacheClient.ts';
import { textClipsDrawnLive } from '../overlays/model/cachedTextCards.ts';

export interface ReadyTitleCard {
  /** The clip as it was when the card was offered. */
  readonly clip: Clip;
  /** The card movie's file. */
  readonly path: string;
  /** The page's address of the movie, when the page can reach it. */
  readonly src?: string;
}

export interface TitleCardHandOver {
  readonly cards: ReadonlyMap<string, ReadyTitleCard>;
}

export const NO_TITLE_CARDS: TitleCardHandOver = { cards: new Map() };

/** The ready cards of the open project, provided over the monitor. */
export const TitleCardsContext = createContext<TitleCardHandOver>(NO_TITLE_CARDS);

type CardDocument = Parameters<typeof textClipsDrawnLive>[0];

/** The cards that may stand for their titles: ready, with a file, of clips not drawn live. */
export function titleCardHandOver(document: CardDocument | undefined, states: ReadonlyMap<string, CardState>): TitleCardHandOver {
  if (!document || states.size === 0) return NO_TITLE_CARDS;
  const live = textClipsDrawnLive(document);
  const cards = new Map<string, ReadyTitleCard>();
  for (const clip of document.clips) {
    const state = states.get(clip.id);
    if (state?.status !== 'ready' || !state.path || live.has(clip.id)) continue;
    cards.set(clip.id, { clip, path: state.path, ...(state.src ? { src: state.src } : {}) });
  }
  return cards.size > 0 ? { cards } : NO_TITLE_CARDS;
}

/** The card standing for a clip as it is drawn now, if any. */
export function cardOf(handOver: TitleCardHandOver, clip: Clip): ReadyTitleCard | undefined {
  const card = handOver.cards.get(clip.id);
  return card && card.clip === clip ? card : undefined;
}

/** The card files the native plan plays, by clip id, for the clips of the document drawn now. */
export function planCardFiles(handOver: TitleCardHandOver, clips: readonly Clip[]): { readonly [clipId: string]: string } | undefined {
  if (handOver.cards.size === 0) return undefined;
  const files: Record<string, string> = {};
  for (const clip of clips) {
    const card = cardOf(handOver, clip);
    if (card) files[clip.id] = card.path;
  }
  return Object.keys(files).length > 0 ? files : undefined;
}

// The title whose transform is being dragged on the monitor right now. Its card is given back while
// the drag lasts, so the page draws the title and moves it with the pointer (the native player's
// picture of the card would stay where the title was until the drag ends).
let draggedTitle: string | undefined;
const draggedTitleListeners = new Set<() => void>();

/** Names the clip being dragged on the monitor, or none when the drag ends. */
export function setDraggedTitle(clipId: string | undefined): void {
  if (draggedTitle === clipId) return;
  draggedTitle = clipId;
  for (const listener of draggedTitleListeners) listener();
}

function subscribeDraggedTitle(listener: () => void): () => void {
  draggedTitleListeners.add(listener);
  return () => draggedTitleListeners.delete(listener);
}

/** The clip being dragged on the monitor, if any. */
export function useDraggedTitle(): string | undefined {
  return useSyncExternalStore(
    subscribeDraggedTitle,
    () => draggedTitle,
    () => draggedTitle,
  );
}

/** The hand-over without the card of `clipId`: that title is drawn by the page. */
export function withoutCard(handOver: TitleCardHandOver, clipId: string | undefined): TitleCardHandOver {
  if (clipId === undefined || !handOver.cards.has(clipId)) return handOver;
  const cards = new Map(handOver.cards);
  cards.delete(clipId);
  return cards.size > 0 ? { cards } : NO_TITLE_CARDS;
}
