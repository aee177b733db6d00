// What the card studio page holds and how the host's messages change it. Every step takes the state
// and answers the next one together with the messages for the host, so the page applies host messages
// one at a time, each on top of the ones before.
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { DEFAULT_SEQUENCE, makePremiereCard, readCardId, readSequence, readTimelineCard, setCardLength, wholeFrames, type PremiereCardSequence } from './premiereCard.ts';

export interface StudioStatus {
  readonly text: string;
  /** While true the page's buttons are disabled; only the host's "status" clears it. */
  readonly busy: boolean;
}

export interface PremiereStudioState {
  readonly sequence: PremiereCardSequence;
  readonly project: ProjectDocument;
  readonly clipId: string;
  /** The id the host gave the card on its timeline; null for a card not placed yet. */
  readonly cardId: string | null;
  readonly status: StudioStatus;
  /** The card clip's length on the host's timeline, in frames, as last reported. */
  readonly timelineFrames: number;
  /** Raised on every open, so the studio starts over on the opened card. */
  readonly studioKey: number;
}

/** A message the page sends to the host. */
export type StudioHostMessage =
  | { readonly type: 'ready' }
  | { readonly type: 'cardChanged'; readonly cardId: string | null }
  | {
      readonly type: 'place';
      readonly cardId: string | null;
      readonly clipId: string;
      readonly project: ProjectDocument;
      readonly width: number;
      readonly height: number;
      readonly fps: number;
    }
  | { readonly type: 'result'; readonly id: unknown; readonly ok: true; readonly value?: unknown }
  | { readonly type: 'result'; readonly id: unknown; readonly ok: false; readonly error: string }
  | { readonly type: 'log'; readonly line: string };

/** A state and what to tell the host about the step that made it. */
export interface StudioStep {
  readonly state: PremiereStudioState;
  readonly messages: readonly StudioHostMessage[];
}

/** A message from the host, read: an object with a text `type`. */
export type HostMessage = JsonRecord & { readonly type: string };

const IDLE: StudioStatus = { text: '', busy: false };

/** The page at start: a fresh card for the default sequence. */
export function initialStudioState(now: Date = new Date()): PremiereStudioState {
  const card = makePremiereCard(DEFAULT_SEQUENCE, now);
  return { sequence: DEFAULT_SEQUENCE, project: card.project, clipId: card.clipId, cardId: null, status: IDLE, timelineFrames: 0, studioKey: 0 };
}

/** A message event's data as a host message: an object, or JSON text of one, with a text `type`; else null. */
export function readHostMessage(data: unknown): HostMessage | null {
  let value = data;
  if (typeof data === 'string') {
    try {
      value = JSON.parse(data) as unknown;
    } catch {
      return null;
    }
  }
  return isRecord(value) && typeof value.type === 'string' ? (value as HostMessage) : null;
}

/** Opens the host's card, or a fresh card for the sequence when the message carries none that can be opened. */
export function openCard(state: PremiereStudioState, sequenceValue: unknown, cardValue: unknown, now: Date = new Date()): StudioStep {
  const sequence = sequenceValue === undefined ? DEFAULT_SEQUENCE : readSequence(sequenceValue);
  const card = readTimelineCard(cardValue, now);
  const studioKey = state.studioKey + 1;
  if (card) {
    const status = { text: `正在改時間軸上的字卡（第 ${card.version} 版）`, busy: false };
    const next = { sequence, project: card.project, clipId: card.clipId, cardId: card.cardId, status, timelineFrames: card.timelineFrames, studioKey };
    return { state: next, messages: [{ type: 'cardChanged', cardId: card.cardId }] };
  }
  const fresh = makePremiereCard(sequence, now);
  const next = { sequence, project: fresh.project, clipId: fresh.clipId, cardId: null, status: IDLE, timelineFrames: 0, studioKey };
  return { state: next, messages: [{ type: 'cardChanged', cardId: null }] };
}

/** "新字卡": a fresh card for the sequence the page works in. */
export function openFreshCard(state: PremiereStudioState, now: Date = new Date()): StudioStep {
  return openCard(state, state.sequence, undefined, now);
}

/** Asks the host to place (or update) the card: busy until the host's status says otherwise. */
export function placeCard(state: PremiereStudioState): StudioStep {
  const next = { ...state, status: { text: state.cardId !== null ? '重算中…' : '算圖中…', busy: true } };
  const { width, height, fps } = state.sequence;
  return { state: next, messages: [{ type: 'place', cardId: state.cardId, clipId: state.clipId, project: state.project, width, height, fps }] };
}

/** The fit button: the card as long as its clip on the timeline, then placed at once. */
export function fitCardToTimeline(state: PremiereStudioState): StudioStep {
  return placeCard({ ...state, project: setCardLength(state.project, state.clipId, state.timelineFrames) });
}

/** The host's "status": the status line and busy; a present `cardId` (null too) becomes the card id. */
export function applyStatus(state: PremiereStudioState, message: JsonRecord): PremiereStudioState {
  const status = { text: typeof message.text === 'string' ? message.text : '', busy: Boolean(message.busy) };
  return 'cardId' in message ? { ...state, status, cardId: readCardId(message.cardId) } : { ...state, status };
}

/** The host's "timeline": the card clip's length on the host's timeline. */
export function applyTimeline(state: PremiereStudioState, message: JsonRecord): PremiereStudioState {
  return { ...state, timelineFrames: wholeFrames(message.timelineFrames) };
}
