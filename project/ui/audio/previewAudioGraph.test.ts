import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PreviewAudioSettings } from '../model/audioLevels.ts';
import {
  AUDIO_GRAPH_CLOSED,
  AUDIO_GRAPH_UNSUPPORTED,
  OUTPUT_DEVICE_UNSUPPORTED,
  createPreviewAudioGraph,
  type GraphContext,
  type GraphNode,
} from './previewAudioGraph.ts';

/** A node that records where it is connected: [destination name, output, input]. */
class FakeNode implements GraphNode {
  links: [string, number, number][] = [];
  channelCount = 2;
  channelCountMode = 'max';
  type = '';
  readonly gain = { value: 1 };
  readonly frequency = { value: 350 };
  readonly Q = { value: 1 };
  started = false;
  constructor(readonly name: string) {}
  connect(destination: GraphNode, output = 0, input = 0): unknown {
    this.links.push([(destination as FakeNode).name, output, input]);
    return destination;
  }
  disconnect(): void {
    this.links = [];
  }
  start(): void {
    this.started = true;
  }
}

class FakeContext implements GraphContext {
  state = 'suspended';
  sampleRate = 48000;
  readonly destination = new FakeNode('speakers');
  readonly nodes: FakeNode[] = [];
  resumes = 0;
  closed = false;
  sinkIds: string[] = [];
  setSinkId?: (deviceId: string) => Promise<void>;
  private make(name: string): FakeNode {
    const node = new FakeNode(`${name}${this.nodes.filter((n) => n.name.startsWith(name)).length}`);
    this.nodes.push(node);
    return node;
  }
  createMediaElementSource = () => this.make('source');
  createGain = () => this.make('gain');
  createChannelSplitter = () => this.make('splitter');
  createChannelMerger = () => this.make('merger');
  createBiquadFilter = () => this.make('filter');
  createOscillator = () => this.make('oscillator');
  resume = () => {
    this.resumes += 1;
    return new Promise<void>((done) =>
      setTimeout(() => {
        this.state = 'running';
        done();
      }, 10),
    );
  };
  close = async () => {
    this.closed = true;
  };
  node(name: string): FakeNode {
    const found = this.nodes.find((node) => node.name === name);
    if (!found) throw new Error(`no node ${name}`);
    return found;
  }
}

const element = () => ({ volume: 0.3, muted: true });
const settings = (patch: Partial<PreviewAudioSettings> = {}): PreviewAudioSettings => ({ gain: 1, pan: 0, channelMode: 'stereo', muted: false, ...patch });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('preview audio graph', () => {
  it('gives an element that needs no processing only its volume and mute, and makes no context', () => {
    const make = vi.fn(() => new FakeContext());
    const graph = createPreviewAudioGraph(make);
    const target = element();
    graph.apply(target, settings({ gain: 0.4 }));
    expect(target).toEqual({ volume: 0.4, muted: false });
    graph.apply(target, settings({ gain: 0 }));
    expect(target.muted).toBe(true);
    expect(make).not.toHaveBeenCalled();
  });

  it('pans −0.5 to left 1 and right 0.5, with the element at full level inside the graph', () => {
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    const target = element();
    graph.apply(target, settings({ pan: -0.5, gain: 0.8 }));
    // gain0 keeps the context awake; gain1 is the two-channel input, gain2/gain3 left/right, gain4 the output.
    expect(context.node('gain2').gain.value).toBe(1);
    expect(context.node('gain3').gain.value).toBe(0.5);
    expect(context.node('gain4').gain.value).toBe(0.8);
    expect(target).toEqual({ volume: 1, muted: false });
    expect(context.node('oscillator0').started).toBe(true);
    expect(context.node('gain0').gain.value).toBe(0);
  });

  it.each([
    ['stereo', 0, 1],
    ['left_to_stereo', 0, 0],
    ['right_to_stereo', 1, 1],
  ])('routes %s: left output from input %s, right from input %s', (channelMode, left, right) => {
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    graph.apply(element(), settings({ channelMode, gain: 1.5 }));
    expect(context.node('splitter0').links).toEqual([
      ['gain2', left, 0],
      ['gain3', right, 0],
    ]);
  });

  it('reuses one graph per element and puts the noise filter between merger and output', () => {
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    const target = element();
    graph.apply(target, settings({ noiseReduction: { highPassHz: 75, lowPassHz: 40000, q: 0.707 } }));
    graph.apply(target, settings({ noiseReduction: { highPassHz: 80, lowPassHz: 17000, q: 0.707 } }));
    expect(context.nodes.filter((node) => node.name.startsWith('source'))).toHaveLength(1);
    expect(context.node('merger0').links).toEqual([['filter0', 0, 0]]);
    expect(context.node('filter0').frequency.value).toBe(80);
    expect(context.node('filter1').frequency.value).toBe(17000);
    graph.apply(target, settings({ pan: 0.2 }));
    expect(context.node('merger0').links).toEqual([['gain4', 0, 0]]);
  });

  it('mutes through the output gain and disconnects elements that are not kept', () => {
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    const kept = element();
    const dropped = element();
    graph.apply(kept, settings({ pan: 1 }));
    graph.apply(dropped, settings({ pan: -1, muted: true }));
    expect(context.node('gain8').gain.value).toBe(0);
    graph.retain([kept]);
    expect(dropped.muted).toBe(true);
    expect(context.node('gain8').links).toEqual([]);
    expect(context.node('gain4').links).toEqual([['speakers', 0, 0]]);
  });

  it('shares one resume between callers', async () => {
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    const both = Promise.all([graph.resume(), graph.resume()]);
    await vi.advanceTimersByTimeAsync(20);
    await both;
    expect(context.resumes).toBe(1);
  });

  it('fails clearly without Web Audio, after disposal, and without device switching', async () => {
    await expect(createPreviewAudioGraph(() => undefined).resume()).rejects.toThrow(AUDIO_GRAPH_UNSUPPORTED);
    expect(() => createPreviewAudioGraph(() => undefined).apply(element(), settings({ pan: 0.5 }))).toThrow(AUDIO_GRAPH_UNSUPPORTED);
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    await expect(graph.setOutputDevice('speaker-2')).rejects.toThrow(OUTPUT_DEVICE_UNSUPPORTED);
    graph.dispose();
    await vi.advanceTimersByTimeAsync(1);
    await expect(graph.resume()).rejects.toThrow(AUDIO_GRAPH_CLOSED);
    expect(context.closed).toBe(true);
  });

  it('keeps working when activated again before the disposal runs', async () => {
    const context = new FakeContext();
    const graph = createPreviewAudioGraph(() => context);
    graph.dispose();
    graph.activate();
    await vi.advanceTimersByTimeAsync(10);
    expect(context.closed).toBe(false);
    graph.apply(element(), settings({ pan: 0.5 }));
  });

  it('switches the output device once per wanted device', async () => {
    const context = new FakeContext();
    context.setSinkId = vi.fn(async (id: string) => {
      context.sinkIds.push(id);
    });
    const graph = createPreviewAudioGraph(() => context);
    await Promise.all([graph.setOutputDevice('a'), graph.setOutputDevice('a'), graph.setOutputDevice('b')]);
    expect(context.sinkIds).toEqual(['a', 'b']);
  });
});
