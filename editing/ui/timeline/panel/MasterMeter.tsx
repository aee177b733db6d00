// The master level meter beside the tracks: two columns of 14 segments and a peak readout.
import { litMeterSegments, METER_SEGMENTS, meterReadout, meterSegmentZone, SILENT_METER, type AudioMeterLevels } from './model/trackHeader.ts';

const SEGMENTS = Array.from({ length: METER_SEGMENTS }, (_, index) => METER_SEGMENTS - index);

function MeterColumn({ channel, level, peak }: { readonly channel: 'L' | 'R'; readonly level: number; readonly peak: number }) {
  const lit = litMeterSegments(level, peak);
  return (
    <div className="timeline-meter-column" data-channel={channel} data-lit={lit}>
      {SEGMENTS.map((segment) => (
        <span key={segment} className={`timeline-meter-segment is-${meterSegmentZone(segment)}${segment <= lit ? ' is-lit' : ''}`} />
      ))}
      <span className="timeline-meter-channel">{channel}</span>
    </div>
  );
}

export function MasterMeter({ meter = SILENT_METER }: { readonly meter?: AudioMeterLevels }) {
  return (
    <div className={`timeline-master-meter${meter.clipping ? ' is-clipping' : ''}`} aria-label="Master audio meter" role="group">
      <span className="timeline-meter-title">MASTER</span>
      <div className="timeline-meter-columns">
        <MeterColumn channel="L" level={meter.leftLevel} peak={meter.leftPeak} />
        <MeterColumn channel="R" level={meter.rightLevel} peak={meter.rightPeak} />
      </div>
      <span className="timeline-meter-readout">{meterReadout(meter)}</span>
    </div>
  );
}
