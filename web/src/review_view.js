// What a review shows: the evaluation over the game as a graph, and each side's accuracy and mistakes.
import { score_text, winning_chance } from './review.js';

const colours = { inaccuracy: '#c99a06', mistake: '#e67e00', blunder: '#c00' };
const height = 100;

function svg(name, attributes) {
  const element = document.createElementNS('http://www.w3.org/2000/svg', name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

// results[i] = { score } for each reviewed position, White's view; a click on a point goes to its position.
export function draw_graph(graph, line, results, judgements, index, go_to) {
  graph.replaceChildren();
  graph.style.display = results.length ? '' : 'none';
  if (!results.length) return;
  // Drawn in the graph's own pixels, so that its points stay round at any width.
  const width = Math.max(100, graph.clientWidth || 600);
  graph.setAttribute('viewBox', `0 0 ${width} ${height}`);
  const x = (i) => (line.length > 1 ? 6 + (i / (line.length - 1)) * (width - 12) : width / 2);
  const y = (i) => height - 5 - winning_chance(results[i].score) * ((height - 10) / 100);
  const points = results.map((entry, i) => `${x(i)},${y(i)}`);
  const area = `${x(0)},${height} ${points.join(' ')} ${x(results.length - 1)},${height}`;
  graph.append(svg('polygon', { points: area, fill: '#fafafa' }));
  const middle = height / 2;
  graph.append(svg('line', { x1: 0, x2: width, y1: middle, y2: middle, stroke: '#999', 'stroke-dasharray': '4 3' }));
  graph.append(svg('polyline', { points: points.join(' '), fill: 'none', stroke: '#555', 'stroke-width': 1.5 }));
  if (index < results.length)
    graph.append(svg('line', { x1: x(index), x2: x(index), y1: 0, y2: height, stroke: '#06c', class: 'cursor' }));
  results.forEach((entry, i) => {
    const judged = judgements[i];
    const point = svg('circle', {
      cx: x(i), cy: y(i), r: judged ? 5 : 3, fill: judged ? colours[judged.kind] : '#777',
      class: 'point' + (i == index ? ' current' : ''), 'data-index': i,
    });
    const title = svg('title', {});
    title.textContent = `${i ? line[i].san : 'start'}: ${score_text(entry.score)}`;
    point.append(title);
    point.addEventListener('click', () => go_to(i));
    graph.append(point);
  });
}

// A table with a row for each side: accuracy, inaccuracies, mistakes, blunders (summarise() gives the figures).
export function draw_summary(table, summary) {
  table.replaceChildren();
  table.hidden = !summary;
  if (!summary) return;
  // A row of cells, the first of them the row's heading.
  const row = (cells, tag) => {
    const tr = document.createElement('tr');
    cells.forEach((text, n) => tr.append(Object.assign(document.createElement(n ? tag : 'th'), { textContent: text })));
    return tr;
  };
  const head = document.createElement('thead');
  head.append(row(['', 'Accuracy', 'Inaccuracies', 'Mistakes', 'Blunders'], 'th'));
  const body = document.createElement('tbody');
  for (const [name, side] of [['White', summary.white], ['Black', summary.black]]) {
    const accuracy = side.accuracy === null ? '–' : `${Math.round(side.accuracy)}%`;
    const tr = row([name, accuracy, side.inaccuracy, side.mistake, side.blunder], 'td');
    tr.className = name.toLowerCase();
    body.append(tr);
  }
  table.append(head, body);
}
