// The studio timeline: the lanes of a card's phases, the span model behind them and the hold range fields.
export { StudioTimeline, type StudioTimelineProps } from './StudioTimeline.tsx';
export { HoldRangeFields, type HoldRangeFieldsProps } from './HoldRangeFields.tsx';
export { adjustSpan, phaseSpan, STUDIO_PHASES, studioClipLength, writePhaseSpan, type PhaseSpan, type SpanMode, type StudioPhase } from './model/phaseSpan.ts';
export { phaseSection, studioTimelineRoom } from './timelineRoom.tsx';
