// The commands a host runs on the card ("command" messages) and the dispatch of every host message.
// Each command changes only the card clip and is answered by one "result" with the command's id; a
// command that fails, for whatever reason, is answered with `ok` false and never escapes the page.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isFiniteNumber, isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { userPresetsOf } from '../../../../pages/ui/textPresets/sync/myTextStylesSync.ts';
import { cardFrames, findCard, setCardLength } from './premiereCard.ts';
import { applyStatus, applyTimeline, openCard, placeCard, type HostMessage, type PremiereStudioState, type StudioHostMessage, type StudioStep } from './studioPage.ts';

export const NO_CARD = '找不到字卡';
export const LABEL_LENGTH = 28;

type CommandOutcome = { readonly state: PremiereStudioState; readonly value?: unknown; readonly messages?: readonly StudioHostMessage[] };
type Command = (state: PremiereStudioState, card: Clip, command: JsonRecord) => CommandOutcome;

function withCard(state: PremiereStudioState, card: Clip): PremiereStudioState {
  return { ...state, project: { ...state.project, clips: state.project.clips.map((entry) => (entry.id === card.id ? card : entry)) } };
}

/** The first `length` characters of a text, counting characters rather than UTF-16 units. */
function firstCharacters(text: string, length: number): string {
  return [...text].slice(0, length).join('');
}

const commands: Readonly<Record<string, Command>> = {
  setText: (state, card, command) => {
    const text = command.text === undefined ? '' : String(command.text);
    return { state: withCard(state, { ...card, text, label: firstCharacters(text, LABEL_LENGTH) }) };
  },
  patchClip: (state, card, command) => {
    const patch = command.patch === undefined ? {} : command.patch;
    if (!isRecord(patch)) throw new Error('patch 必須是物件');
    const { textStyle, ...keys } = patch;
    // The card keeps its id: a patch that renamed the clip would leave the page without its card.
    const next: Clip = { ...card, ...keys, id: card.id };
    const style = isRecord(textStyle) ? { ...(isRecord(card.textStyle) ? card.textStyle : {}), ...textStyle } : textStyle;
    return { state: withCard(state, 'textStyle' in patch ? ({ ...next, textStyle: style } as Clip) : next) };
  },
  getClip: (state, card) => ({ state, value: card }),
  setDuration: (state, _card, command) => {
    if (!isFiniteNumber(command.frames)) throw new Error('frames 必須是數字');
    return { state: { ...state, project: setCardLength(state.project, state.clipId, command.frames) } };
  },
  getState: (state, card) => ({
    state,
    value: {
      cardId: state.cardId,
      text: typeof card.text === 'string' ? card.text : '',
      frames: cardFrames(card),
      sequence: state.sequence,
      myStyles: userPresetsOf(state.project.softwareSettings.textPresets)
        .map((preset) => preset.presetId)
        .filter((id): id is string => typeof id === 'string'),
    },
  }),
  place: (state) => {
    const step = placeCard(state);
    return { state: step.state, messages: step.messages };
  },
};

const failureText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Runs one command on the card and answers the next state with the command's "result" (after any message the command sends). */
export function runStudioCommand(state: PremiereStudioState, id: unknown, command: unknown): StudioStep {
  try {
    if (!isRecord(command)) throw new Error('command 必須是物件');
    const action = String(command.action);
    const run = Object.hasOwn(commands, action) ? commands[action] : undefined;
    if (!run) throw new Error(`不認得的指令 ${action}`);
    const card = findCard(state.project, state.clipId);
    if (!card) throw new Error(NO_CARD);
    const outcome = run(state, card, command);
    const result: StudioHostMessage = outcome.value === undefined ? { type: 'result', id, ok: true } : { type: 'result', id, ok: true, value: outcome.value };
    return { state: outcome.state, messages: [...(outcome.messages ?? []), result] };
  } catch (error) {
    return { state, messages: [{ type: 'result', id, ok: false, error: failureText(error) }] };
  }
}

/** One host message applied: null for a type the page does not know, which it ignores. */
export function receiveHostMessage(state: PremiereStudioState, message: HostMessage, now: Date = new Date()): StudioStep | null {
  switch (message.type) {
    case 'open':
      return openCard(state, message.sequence, message.card, now);
    case 'timeline':
      return { state: applyTimeline(state, message), messages: [] };
    case 'status':
      return { state: applyStatus(state, message), messages: [] };
    case 'command':
      return runStudioCommand(state, message.id, message.command);
    default:
      return null;
  }
}
