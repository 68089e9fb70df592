// The peer: a PRTG sensor for the same channels written the way a user would
// write one, over the npm package node-snap7.   node peer.js ADDRESS
const snap7 = require('node-snap7');

const client = new snap7.S7Client();
const channels = [];
const add = (name, value, unit) => channels.push({ name, value, unit });

client.ConnectTo(process.argv[2], 0, 2, (err) => {
  if (err) {
    console.log(`<prtg><error>1</error><text>${client.ErrorText(err)}</text></prtg>`);
    return;
  }
  const cp = client.GetCpInfo();
  if (cp) {
    add('Max PDU Length', cp.MaxPduLength, 'Bytes');
    add('Max Connections', cp.MaxConnections, '');
    add('Max MPI Rate', Math.trunc(cp.MaxMpiRate / 1000), 'K-Bps');
    add('Max Bus Rate', Math.trunc(cp.MaxBusRate / 1000), 'K-Bps');
  }
  const params = [
    [client.RemotePort, 'Socket Remote Port', ''], [client.PingTimeout, 'Client Ping TimeOut', 'mSec'],
    [client.SendTimeout, 'Socket Send TimeOut', 'mSec'], [client.RecvTimeout, 'Socket Recv TimeOut', 'mSec'],
    [client.WorkInterval, 'Socket Worker Interval', ''], [client.SrcRef, 'IsoTcp Source Reference', ''],
    [client.DstRef, 'IsoTcp Dest. Reference', ''], [client.SrcTSap, 'IsoTcp Source Tsap', ''],
    [client.PDURequest, 'Initial Pdu length request', 'Bytes'],
  ];
  for (const [number, name, unit] of params) add(name, client.GetParam(number), unit);
  let out = '\r\n<Prtg>\r\n';
  for (const c of channels) {
    out += `\r\n<Result><Channel>${c.name}</Channel>\r\n`;
    if (c.unit) out += `<Unit>Custom</Unit>\r\n<CustomUnit>${c.unit}</CustomUnit>\r\n`;
    out += `<Value>${c.value}</Value></Result>\r\n`;
  }
  process.stdout.write(out + '\r\n</Prtg>\r\n\r\n');
  client.Disconnect();
});
