"""A data service built on spyne, a SOAP stack nobody here wrote, for the client's integration test.

Declares the seven operations of the cow-recording service with their parameters in the declared
order, validates every request against its schema (lxml) and, since spyne ignores it, checks the
SOAPAction header in a WSGI wrapper. Listens on loopback at a free port, prints the service's
address on the first line and ends by itself after two minutes without requests.

usage: spyne_peer.py NAMESPACE USER PASSWORD
"""

import datetime
import io
import sys
import time
import xml.etree.ElementTree as ET
from wsgiref.simple_server import WSGIRequestHandler, make_server

from spyne import Application, Fault, Integer32, ServiceBase, Unicode, rpc
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

NS, USER, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
state = {"ret": "", "err": "Error - baweb.err Not found"}


def check(uid, pwd):
    if uid != USER or pwd != PASSWORD:
        raise Fault(faultcode="Server", faultstring="Error - DB: Invalid user credentials for %s" % uid)


def transfer(uid, pwd, in_name, out_name, data, scrnr):
    check(uid, pwd)
    state["ret"], state["err"] = "", "Error - baweb.err Not found"
    today = datetime.date.today().strftime("%Y%m%d")
    if scrnr == 730:
        a811 = [line for line in data.split("\n") if line.startswith("A811")]
        if not a811:
            state["err"] = "Error - Filäsning: %s" % in_name
            return ""
        herd = str(int(a811[0][6:12]))
        state["ret"] = "SPYNE    %6s%-12s%-8s%-14s%s" % (herd, " mottaget av", uid, " poster", today)
        return ""
    if scrnr == 17:
        state["ret"] = "SPYNE    " + data[5:11] + " " + out_name + " " + today
        return "012" + data[3:11] + "    2401" + today + "\r\n"
    state["err"] = "Error - funktion %d" % scrnr
    return ""


class DorvoService(ServiceBase):
    @rpc(Unicode, Unicode, _returns=Unicode)
    def GetBawebRet(ctx, UID, PWD):
        check(UID, PWD)
        return state["ret"]

    @rpc(Unicode, Unicode, _returns=Unicode)
    def GetBawebErr(ctx, UID, PWD):
        check(UID, PWD)
        return state["err"]

    @rpc(Unicode, Unicode, Unicode, Unicode, Unicode, Integer32, _returns=Unicode)
    def badbwebstp004(ctx, UID, PWD, strInFileName, strOutFileName, strData, SCRNR):
        return transfer(UID, PWD, strInFileName, strOutFileName, strData, SCRNR)

    @rpc(Unicode, Unicode, _returns=Unicode)
    def Validate(ctx, UID, PWD):
        check(UID, PWD)
        return "OK"

    @rpc(Unicode, Unicode, Unicode, Unicode, Integer32, _returns=Unicode)
    def Tokenbadbwebstp004(ctx, Token, strInFileName, strOutFileName, strData, SCRNR):
        raise Fault(faultcode="Server", faultstring="Error - DB: Invalid token")

    @rpc(Unicode, _returns=Unicode)
    def TokenValidate(ctx, Token):
        raise Fault(faultcode="Server", faultstring="Error - DB: Invalid token")

    @rpc(Unicode, Unicode, Unicode, Unicode, Unicode, Integer32, _returns=Unicode)
    def MNbadbwebstp004(ctx, UID, PWD, strInFileName, strOutFileName, strData, SCRNR):
        return transfer(UID, PWD, strInFileName, strOutFileName, strData, SCRNR)


application = Application([DorvoService], tns=NS, in_protocol=Soap11(validator="lxml"), out_protocol=Soap11())
wsgi = WsgiApplication(application)


def checked(environ, start_response):
    """Refuses a request whose SOAPAction is not the namespace, "/" and the body's operation."""
    length = int(environ.get("CONTENT_LENGTH") or 0)
    body = environ["wsgi.input"].read(length)
    environ["wsgi.input"] = io.BytesIO(body)
    operation = ""
    try:
        envelope = ET.fromstring(body)
        first = next(iter(envelope.find("{%s}Body" % SOAP_ENV)))
        if first.tag.startswith("{%s}" % NS):
            operation = first.tag[len(NS) + 2:]
    except (ET.ParseError, TypeError, StopIteration):
        pass
    action = environ.get("HTTP_SOAPACTION", "").strip('"')
    if not operation or action != NS + "/" + operation:
        fault = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault>'
                 "<faultcode>soap:Client</faultcode><faultstring>SOAPAction %s does not match %s</faultstring>"
                 "</soap:Fault></soap:Body></soap:Envelope>" % (SOAP_ENV, action, operation)).encode()
        start_response("500 Internal Server Error", [("Content-Type", "text/xml; charset=utf-8")])
        return [fault]
    return wsgi(environ, start_response)


class QuietHandler(WSGIRequestHandler):
    def log_message(self, *args):
        pass


server = make_server("127.0.0.1", 0, checked, handler_class=QuietHandler)
server.timeout = 1
print("http://127.0.0.1:%d/dorvoservice.asmx" % server.server_port, flush=True)
timed_out = [False]
server.handle_timeout = lambda: timed_out.__setitem__(0, True)
last = time.monotonic()
while time.monotonic() - last < 120:
    timed_out[0] = False
    server.handle_request()
    if not timed_out[0]:
        last = time.monotonic()
